// Saving a file over an old one: the runtime's side of the host calls that
// check a file through one handle, make files exclusively and sync them.
#include "clib/host/host.h"
#include "clib/internal/runtime.h"

namespace clib {

using namespace rt;

namespace {

// Checks names and handles, passes each step of a save to the host layer and turns its answer into
// a handle or 0, or into 0 or ERR. Output still in the runtime's buffer is flushed before the host
// syncs, cuts or copies onto a file, since the host cannot see it there.
int16_t zero_or_err(int16_t r) { return r == 0 ? 0 : ERR; }

}  // namespace

int16_t fupdate(const char* name, const char* path) {
  return name && path ? opened(host::open_update(name, path)) : 0;
}

int16_t fdevice(const char* name) { return name ? opened(host::open_device(name)) : 0; }

int16_t fwhole(int16_t fd, const char* path) {
  return open_handle(fd) && path ? host::whole_in(fd, path) : 0;
}

int16_t fisat(int16_t fd, const char* path) { return open_handle(fd) && path ? host::is_at(fd, path) : 0; }

int16_t ftemp(const char* beside, int16_t like, char* name, int16_t size) {
  if (!beside || !name || size < 1 || (like && !open_handle(like))) return 0;
  name[0] = 0;
  // Handle 0 means no model file here; the host takes -1 for that and creates with 0666 less the
  // mask.
  return opened(host::create_temp(beside, like ? like : -1, name, static_cast<uint16_t>(size)));
}

int16_t fsync(int16_t fd) {
  if (!open_handle(fd) || flush(fd) != 0) return ERR;
  return zero_or_err(host::sync(fd));
}

int16_t fsyncdir(const char* name) { return name ? zero_or_err(host::sync_dir(name)) : ERR; }

int16_t link(const char* from, const char* to) {
  if (!from || !to) return ERR;
  int16_t r = host::link(from, to);
  // -2 means that this place or file cannot take a hard link, as across file systems, so a caller
  // can tell it from other failures.
  return r == -2 ? NOLINK : zero_or_err(r);
}

int16_t replace(const char* from, const char* to) {
  return from && to ? zero_or_err(host::replace(from, to)) : ERR;
}

int16_t frewind(int16_t fd) { return rewound(fd) == 0 ? zero_or_err(host::rewind(fd)) : ERR; }

int16_t ftruncate(int16_t fd) {
  if (!open_handle(fd) || flush(fd) != 0) return ERR;
  return zero_or_err(host::truncate_here(fd));
}

int16_t fcopy(int16_t from, int16_t to) {
  if (!open_handle(from) || !open_handle(to) || flush(to) != 0) return ERR;
  if (host::copy_all(from, to) == 0) return 0;
  // A failed read of from marks to as well, because its copy is incomplete either way.
  handles[to].state |= F_ERR;
  return ERR;
}

}  // namespace clib

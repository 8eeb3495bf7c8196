# trova_corpus.pl KIND BYTES: about BYTES of the text KIND on standard
# output, LF line ends, every line under 192 characters (the finder's line
# limit), the same bytes at every run (each kind has its own seed):
#   words  English-like words, a few rare ones, digits and punctuation
#   logs   log lines: timestamp, level, host, pid, request, status, sizes
#   csrc   C source lines: indentation, braces, statements, comments
#   short  lines of 3 to 15 characters
#   long   lines of 180 to 191 characters
#   ab     random a's and b's, 1 to 191 of them a line
#   aacc   188 a's and cc, every line the same
use strict; use warnings;
my ($kind, $size) = @ARGV;
my %seed = (words => 11, logs => 12, csrc => 13, short => 14, long => 15, ab => 16, aacc => 17);
die "usage: trova_corpus.pl KIND BYTES\n" unless defined $size && exists $seed{$kind};
srand($seed{$kind});
my @common = qw(the of and to in is it that was for on are as with his they at be this
  from have or by one had not but what all were when we there can an your which their
  said if do will each about how up out them then she many some so these would other
  into has more her two like him see time could no make than first been its who now
  people my made over did down only way find use may water long little very after
  words called just where most know get through back much before go good new write
  our used me man too any day same right look think also around another came come
  work three word must because does part even place well such here take why things
  help put years different away again off went old number great tell men say small
  every found still between name should home big give air line set own under read
  last never us left end along while might next sound below saw something thought
  both few those always looked show large often together asked house world going want);
my @rare = qw(quixotic zephyr jubilant vortex kumquat syzygy fjord glyph sphinx
  buzzard oxygen lynx rhythm zealot);
my @punct = (",", ",", ".", ".", ";", ":", "!", "?", " -");
my $n = 0; my $buf = "";
sub word {
  my $r = rand();
  return $rare[int(rand(@rare))] if $r < 0.002;
  return int(rand(10 ** (1 + int(rand(4))))) if $r < 0.05;
  # Zipf-like: low indices far more often.
  return $common[int(exp(rand() * log(scalar @common))) - 1];
}
sub words_line {
  my ($target) = @_;
  my $l = "";
  while (length $l < $target) {
    my $w = word();
    $w = ucfirst $w if $l eq "" || $l =~ /[.!?]$/;
    $l .= ($l eq "" ? "" : " ") . $w;
    $l .= $punct[int(rand(@punct))] if rand() < 0.12;
  }
  return $l;
}
my @levels = ((("INFO") x 70), (("DEBUG") x 20), (("WARN") x 8), "ERROR", "ERROR");
my @methods = qw(GET GET GET GET POST POST PUT DELETE);
my @res = qw(users orders items carts sessions invoices reports search login static);
my @status = (200, 200, 200, 200, 200, 200, 201, 204, 301, 304, 400, 401, 403, 404, 404, 500, 503);
my $t = 1700000000;
sub log_line {
  $t += int(rand(3));
  my @g = gmtime($t);
  my $ts = sprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", $g[5] + 1900, $g[4] + 1, $g[3], $g[2], $g[1], $g[0], int(rand(1000)));
  my $lvl = rand() < 0.0002 ? "FATAL" : $levels[int(rand(@levels))];
  my $host = sprintf("%s-%02d", (qw(web web web api db cache))[int(rand(6))], 1 + int(rand(40)));
  my $path = "/" . join("/", map { $res[int(rand(@res))] } 1 .. 1 + int(rand(3)));
  $path .= "/" . int(rand(100000)) if rand() < 0.6;
  $path .= "?page=" . int(rand(50)) if rand() < 0.1;
  my $l = sprintf("%s %-5s %s pid=%d %s %s %d %dB %dms", $ts, $lvl, $host, 1000 + int(rand(30000)),
    $methods[int(rand(@methods))], $path, $status[int(rand(@status))], int(rand(200000)), int(rand(2000)));
  $l .= " user=u" . int(rand(100000)) if rand() < 0.3;
  $l .= " msg=\"" . words_line(10 + int(rand(40))) . "\"" if $lvl ne "INFO" && rand() < 0.7;
  return substr($l, 0, 191);
}
my @types = ("int", "int", "char *", "size_t", "unsigned", "long", "struct node *", "const char *", "void *", "uint32_t", "double", "bool");
my @names = qw(i j k n len count size idx buf ptr node head tail next prev key val
  data str res err ret flags mask offset total state ctx fd pos end);
my @funcs = qw(malloc free memcpy strlen printf fprintf parse_header read_block
  write_block hash_insert hash_lookup list_append list_remove node_alloc strcmp
  check_bounds update_state flush_buffer);
my @ops = ("+", "-", "*", "/", "<<", ">>", "&", "|", "^", "%");
my $depth = 0;
sub nm { $names[int(rand(@names))] }
sub fn { $funcs[int(rand(@funcs))] }
sub expr {
  my $r = rand();
  return nm() . " " . $ops[int(rand(@ops))] . " " . int(rand(256)) if $r < 0.3;
  return fn() . "(" . nm() . ", " . nm() . ")" if $r < 0.5;
  return nm() . "->" . nm() if $r < 0.65;
  return nm() . "[" . nm() . "]" if $r < 0.8;
  return sprintf("0x%x", int(rand(65536))) if $r < 0.9;
  return nm();
}
sub c_line {
  my $in = "    " x $depth;
  my $r = rand();
  if ($depth == 0) {
    return "" if $r < 0.15;
    return "#include <" . (qw(stdio stdlib string stdint errno unistd))[int(rand(6))] . ".h>" if $r < 0.25;
    return "#define " . uc(nm()) . "_MAX " . int(rand(4096)) if $r < 0.32;
    return "/* " . words_line(20 + int(rand(50))) . " */" if $r < 0.45;
    $depth = 1;
    return "static " . $types[int(rand(@types))] . " " . fn() . "_" . nm() . "(" . $types[int(rand(@types))] . " " . nm() . ", size_t " . nm() . ")\n{";
  }
  if ($r < 0.06 && $depth < 5) { $depth++; return $in . "if (" . nm() . " == NULL) {" }
  if ($r < 0.10 && $depth < 5) { $depth++; return $in . "for (" . nm() . " = 0; " . nm() . " < " . nm() . "; " . nm() . "++) {" }
  if ($r < 0.13 && $depth < 5) { $depth++; return $in . "while (" . expr() . ") {" }
  if ($r < 0.24) { $depth--; return ("    " x $depth) . "}" }
  return $in . "// " . words_line(10 + int(rand(40))) if $r < 0.32;
  return $in . "return " . expr() . ";" if $r < 0.38;
  return $in . $types[int(rand(@types))] . " " . nm() . " = " . expr() . ";" if $r < 0.55;
  return $in . fn() . "(" . expr() . ", " . expr() . ");" if $r < 0.7;
  return $in . nm() . " " . (qw(= += -= |= &=))[int(rand(5))] . " " . expr() . ";" . (rand() < 0.2 ? "  /* " . words_line(8 + int(rand(30))) . " */" : "");
}
my @chars = ("a" .. "z", "a" .. "z", "0" .. "9", "_", "-", ".", ",", ":", "=", " ");
sub short_line {
  my $len = 3 + int(rand(13));
  my $r = rand();
  return substr(words_line($len), 0, $len) if $r < 0.5;
  return join("", map { $chars[int(rand(@chars))] } 1 .. $len);
}
sub long_line { substr(words_line(191), 0, 180 + int(rand(12))) }
sub ab_line {
  my $len = 1 + int(rand(191));
  my $l = "";
  $l .= sprintf("%032b", int(rand(4294967296))) while length $l < $len;
  $l = substr($l, 0, $len);
  $l =~ tr/01/ab/;
  return $l;
}
my %gen = (words => sub { words_line(10 + int(rand(120))) }, logs => \&log_line, csrc => \&c_line,
  short => \&short_line, long => \&long_line, ab => \&ab_line, aacc => sub { "a" x 188 . "cc" });
my $g = $gen{$kind};
while ($n < $size) {
  my $l = $g->() . "\n";
  die "trova_corpus.pl: a line of more than 191 characters\n" if $l =~ /[^\n]{192}/;
  $buf .= $l; $n += length $l;
  if (length $buf > 65536) { print $buf; $buf = ""; }
}
print $buf;

#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target into DIR/<target>/: small typical and edge inputs.
# Usage: fuzz/make_corpus.sh DIR
set -euo pipefail
export LC_ALL=C
dir=${1:?usage: make_corpus.sh DIR}

seed() { # seed TARGET NAME PRINTF-FORMAT [ARGS...]
  local target=$1 name=$2
  shift 2
  mkdir -p "$dir/$target"
  # shellcheck disable=SC2059
  printf "$@" >"$dir/$target/$name"
}

# COUNT deterministic pseudo-random bytes from SEED.
random_bytes() {
  awk -v n="$1" -v s="$2" 'BEGIN { srand(s); for (i = 0; i < n; i++) printf "%c", int(rand() * 256) }'
}

repeat() { # repeat COUNT TEXT
  local out=""
  for ((i = 0; i < $1; i++)); do out+=$2; done
  printf '%s' "$out"
}

ascii1023=$(repeat 1023 a)

# Encoding guess: marks, valid and broken UTF-8, ANSI text, a character cut by the sample end.
seed encoding empty ''
seed encoding ascii 'plain <b>text</b>\r\n'
seed encoding utf8 'Gr\xc3\xbc\xc3\x9fe \xe2\x82\xac \xf0\x9f\x98\x80\n'
seed encoding ansi 'Gr\xfc\xdfe\r\n'
seed encoding bom-utf8 '\xef\xbb\xbfabc'
seed encoding bom-le '\xff\xfea\x00b\x00'
seed encoding bom-be '\xfe\xff\x00a\x00b'
seed encoding overlong '\xc0\xaf \xf8\x88\x80\x80\x80'
seed encoding cut-at-1024 '%s\xe2\x82\xac tail' "$ascii1023"
seed encoding cut-file-end '%s\xe2\x82' "$ascii1023"

# Loader: every line-end mix, marks with UTF-16 line ends, broken surrogates, odd lengths.
seed loader empty ''
seed loader lf 'one\ntwo\nthree'
seed loader crlf 'one\r\ntwo\r\n'
seed loader cr 'one\rtwo\r\r'
seed loader mixed 'a\r\nb\nc\rd\n\re\r\r\nf'
seed loader only-ends '\n\r\n\r\n\r'
seed loader bom-utf8 '\xef\xbb\xbfline\r\n'
seed loader utf16le '\xff\xfeG\x00r\x00\xfc\x00\r\x00\n\x00x\x00\r\x00'
seed loader utf16be '\xfe\xff\x00G\x00r\x00\xfc\x00\n\x00\r'
seed loader surrogates '\xff\xfe\x3d\xd8\x00\xde\x00\xd8a\x00\x00\xdc\x3d\xd8'
seed loader odd-utf16 '\xff\xfea\x00b'
seed loader ansi 'Gr\xfc\xdfe\r\nzwei\r\n'
seed loader long-ascii-then-ansi '%s\r\n\xfc' "$ascii1023"
seed loader nul 'a\x00b\r\x00\n'

# Tokenizer: prefix length, split choice, then one line.
seed tokenizer html '\x01\x80<p class='"'"'x'"'"'>Text &amp; more</p>'
seed tokenizer numbers '\x00\x40 $FF 0x1Fz 1.5e3 1..2 12.34.56 #13#10'
seed tokenizer strings '\x02\x10'"'"'it'"'"''"'"'s'"'"' "a" '"'"'open'
seed tokenizer unicode '\x03\xc0 \xc3\xa4\xe6\xbc\xa2 x\xe2\x82y \xff\xf0\x9f\x98\x80z'
seed tokenizer blanks '\x01\x00\t  \x01\x1f x\t\t'

# Brackets: gap choice, then text with brackets in and out of strings over several lines.
seed bracket code '\x40function f(a) {\n  if (x[1]) { s = '"'"'(]'"'"'; }\n}\n'
seed bracket quotes '\x10say "hi" '"'"'it"s'"'"' "and '"'"'this'"'"'" end'
seed bracket unbalanced '\xf0(((]\n)}\n[{'"'"'('"'"')'
seed bracket nested '\x00{[()()]}{[(])}'

# Editor sequences: the first bytes give the start text, the rest are commands.
seed editor empty ''
seed editor typing '\x05abc\n\x06\x04\x01\x05\x02\x06\x03\x11\x11\x11\x12\x12'
seed editor text '\x20<html>\n\t<p>Gr\xc3\xbc\xc3\x9fe</p>\n</html>\x0b\x03\x0b\x07\x12\x03\x11'
for n in 1 2 3 4 5 6 7 8; do
  mkdir -p "$dir/editor"
  random_bytes $((n * 150)) "$n" >"$dir/editor/random-$n"
done
# Journal: the magic alone (today's and the first format's), a header-sized run of bytes behind
# it, random bytes.
seed journal empty ''
seed journal magic 'LVJOURN2'
seed journal header-zeros "LVJOURN2$(repeat 60 '\x00')"
seed journal first-magic 'LVJOURN1'
seed journal first-header-zeros "LVJOURN1$(repeat 60 '\x00')"
for target in encoding loader tokenizer bracket journal; do
  for n in 1 2 3; do
    random_bytes $((n * 700)) "$((n + 100))" >"$dir/$target/random-$n"
  done
done

# Sourced by fuzz.sh and svg.sh.
#
# replace_merged CORPUS MERGED: the committed corpus becomes a set-cover
# merge's inputs, which libFuzzer names by the SHA-1 of their bytes. Inputs
# named by hand (a fault's minimised input, a seed) stay under their names,
# and the hash-named copies the merge made of them go, so that a merge never
# drops the input a regression test was named after.
replace_merged() {
  local corpus=$1 merged=$2 f named=()
  for f in "$corpus"/*; do
    [[ -f $f ]] || continue
    if [[ $(basename "$f") =~ ^[0-9a-f]{40}$ ]]; then rm -f "$f"; else named+=("$f"); fi
  done
  find "$merged" -maxdepth 1 -type f -exec cp -t "$corpus" {} +
  for f in "${named[@]}"; do rm -f "$corpus/$(sha1sum "$f" | cut -d' ' -f1)"; done
}

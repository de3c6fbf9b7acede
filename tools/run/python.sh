# Sourced by tools/run.sh and the Xvfb checks: `python3` as the interpreter
# itself. A version manager's python3 in PATH (pyenv's shim is a shell script
# that runs several programs) costs about a second of CPU per start, and a
# check starts Python at each read of the screen: with every core busy one
# such read took half a minute. Resolved once, a start costs what the
# interpreter's own does, a tenth of that.
if [[ -z ${KUVO_PYTHON:-} ]]; then
  KUVO_PYTHON=$(command python3 -c 'import sys; print(sys.executable)')
  export KUVO_PYTHON
fi
python3() { "$KUVO_PYTHON" "$@"; }

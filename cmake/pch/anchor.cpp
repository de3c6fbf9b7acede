// The one source of the targets that own the precompiled headers
// (cmake/kuvo.cmake, kuvo_pch): a target needs a source to be built.

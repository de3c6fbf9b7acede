#pragma once

// Small values that pages all over the application share, made once: the
// one-slot gate that lets only one thumbnail picture be decoded at a time,
// the table of feature pages, and the remover of markdown emphasis marks
// used on free lines of engine texts.
//
//   thumbnailGate().acquire();  // on a background task
//   ... decode one picture ...
//   thumbnailGate().release();
//
// Thread contract: every value lives until the process ends and is
// read-only except the gate, which exists to be taken from any thread.

#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

namespace kuvo::features {
struct Feature;
}  // namespace kuvo::features

namespace kuvo::mac {

// Held while one thumbnail picture is decoded; a second decoder waits.
std::binary_semaphore& thumbnailGate();

// The feature pages the application offers, in navigation order: English
// practice ("english") alone.
const std::vector<features::Feature>& featurePages();

// text without any "**", "__" or "`".
std::string stripMarkdownMarks(std::string_view text);

}  // namespace kuvo::mac

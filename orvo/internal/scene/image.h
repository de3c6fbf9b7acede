#pragma once

// Image is a picture shared by the display list: premultiplied RGBA pixels
// (4 bytes a pixel, rows of exactly 4 x W bytes), or a canvas whose content is
// a nested Scene that the renderer draws. Each image has a process-unique id
// and a version bumped on every change, so renderers key textures by id and
// re-upload when the version moves.
//
//   auto img = scene::NewImageRGBA(w, h, std::move(pixels));
//   op.Image = img;  ...  img->Changed();  // after editing img->Pix
//
// Images are shared by std::shared_ptr; they are used on the UI thread only.
// The id counter is process-wide and atomic.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orvo::scene {

struct Scene;

// Pixel models a decoder may hand to NewImage.
enum class PixelModel : uint8_t {
  kRGBA,       // 4 bytes, premultiplied
  kNRGBA,      // 4 bytes, straight alpha
  kRGB,        // 3 bytes, opaque
  kGray,       // 1 byte, opaque
  kGrayAlpha,  // 2 bytes, straight alpha
};

// A decoded picture: W x H pixels of `Model`, rows `Stride` bytes apart.
struct Picture {
  int W = 0;
  int H = 0;
  int Stride = 0;
  PixelModel Model = PixelModel::kRGBA;
  std::vector<uint8_t> Pix;
};

class Image {
 public:
  int W = 0;
  int H = 0;
  // Premultiplied RGBA; may be empty while the owner has dropped it.
  std::vector<uint8_t> Pix;
  // Set for a canvas: the renderer draws this scene as the image's content.
  std::shared_ptr<scene::Scene> Scene;
  // The version whose rendering Pix holds (a canvas drawn in software).
  uint64_t PixVersion = 0;
  // A canvas its owner keeps no cache of; a renderer may drop its texture
  // after a frame that does not draw it.
  bool Transient = false;
  // Called by Pixels when Pix is empty, to get the pixels back.
  std::function<std::vector<uint8_t>()> Restore;
  // Called by Uploaded, so the owner may drop the pixels.
  std::function<void()> Dropped;

  uint64_t ID() const { return id_; }
  uint64_t Version() const { return version_; }
  // Marks the pixels or the canvas content as changed.
  void Changed() { version_++; }
  // Pix, first restored through Restore when it is empty and Restore is set.
  std::vector<uint8_t>& Pixels();
  // Tells the owner that a renderer has uploaded the pixels.
  void Uploaded();
  // Sets the size and, unless this is a canvas without pixels, makes Pix
  // exactly 4 x w x h bytes (fresh zeroed storage when the capacity is
  // short); bumps the version either way. Negative sizes count as 0.
  void Resize(int w, int h);

 private:
  friend std::shared_ptr<Image> NewImage(Picture picture);
  friend std::shared_ptr<Image> NewImageRGBA(int w, int h, std::vector<uint8_t> pix);
  friend std::shared_ptr<Image> NewCanvas(int w, int h);

  Image(int w, int h);

  uint64_t id_ = 0;       // unique in the process, first id 1
  uint64_t version_ = 1;  // starts at 1
};

// An image of the picture: a premultiplied RGBA picture with a tight stride
// gives its storage as is, any other is converted into new storage. A picture
// whose pixels are shorter than its size says gets the missing rows as zeros.
std::shared_ptr<Image> NewImage(Picture picture);
// An image over premultiplied RGBA pixels of exactly 4 x w x h bytes (longer
// storage is cut, shorter is padded with zeros).
std::shared_ptr<Image> NewImageRGBA(int w, int h, std::vector<uint8_t> pix);
// A canvas: an image of that size without pixels whose Scene is new, of that
// size, with Scale 1.
std::shared_ptr<Image> NewCanvas(int w, int h);

}  // namespace orvo::scene

/*
 * Makes the test inputs in memory: archives through libarchive, keys and signatures through
 * OpenSSL. Archive entries are written in the order given, without cleaning names or link texts
 * here, so tests can produce entries an unpacker must refuse. Keys are held as raw bytes, while
 * signatures and the public key text come out as base64.
 */
#include "orvo/internal/update/archive_test_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include "base/base64.h"
#include "base/error.h"
#include "orvo/internal/update/signature.h"

namespace orvo::update::testing {
namespace {

// libarchive's write callback; data is the pointer given to archive_write_open. Returning the full
// length reports that the whole buffer was taken.
la_ssize_t writeBytes(struct archive*, void* data, const void* buffer, size_t length) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

}  // namespace

std::string MakeTarGz(const std::vector<TarEntry>& entries) {
  std::string out;
  struct archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  // Keeps the last block from being padded to full size, so the string ends where the gzip data
  // ends.
  archive_write_set_bytes_in_last_block(a, 1);
  if (archive_write_open(a, &out, nullptr, writeBytes, nullptr) != ARCHIVE_OK) {
    base::Fatal("update test: cannot start an archive");
  }
  for (const TarEntry& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    // The mode may carry bits above 0777, such as 04755, which lets a test check that they are
    // dropped on unpacking.
    archive_entry_set_perm(entry, e.mode);
    switch (e.kind) {
      case TarEntry::Kind::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        // A tar header comes before the file's bytes and states their number, so the size must be
        // set before the header is written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        break;
      case TarEntry::Kind::Folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case TarEntry::Kind::Link:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.data.c_str());
        break;
      case TarEntry::Kind::HardLink:
        archive_entry_set_filetype(entry, AE_IFREG);
        // A hard link is a regular entry that also names a target. It has no size and no bytes of
        // its own.
        archive_entry_set_hardlink(entry, e.data.c_str());
        break;
      case TarEntry::Kind::Fifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
    }
    archive_write_header(a, entry);
    // For links, data already went into the header as the target, so only files have a body to
    // write.
    if (e.kind == TarEntry::Kind::File && !e.data.empty())
      archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  // Closing writes the end of the archive and flushes the compressor into out, so out is complete
  // only after this.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

std::string KeyPair::publicKeyText() const {
  return base::base64::Encode(publicKey, base::base64::kStd);
}

KeyPair NewKeyPair() {
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  EVP_PKEY_keygen_init(ctx);
  EVP_PKEY_keygen(ctx, &key);
  EVP_PKEY_CTX_free(ctx);
  KeyPair pair;
  pair.publicKey.resize(32);
  pair.privateKey.resize(32);
  // length is the buffer's capacity going in and the number of bytes written coming out, so it is
  // set again before the second call.
  size_t length = 32;
  EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                              &length);
  length = 32;
  EVP_PKEY_get_raw_private_key(key, reinterpret_cast<unsigned char*>(pair.privateKey.data()),
                               &length);
  EVP_PKEY_free(key);
  return pair;
}

// pair.privateKey must hold at least 32 bytes, because that length is passed without looking at
// the string's size.
std::string Sign(const KeyPair& pair, std::string_view message) {
  EVP_PKEY* key = EVP_PKEY_new_raw_private_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(pair.privateKey.data()),
      32);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // No digest is named because Ed25519 hashes the message itself. It also takes the message in one
  // call, hence EVP_DigestSign without update steps; the signature is 64 bytes.
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
  std::string signature(64, '\0');
  size_t length = signature.size();
  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                 reinterpret_cast<const unsigned char*>(message.data()), message.size());
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return base::base64::Encode(signature, base::base64::kStd);
}

std::string SignFile(const KeyPair& key, std::string_view bytes) {
  return Sign(key, Sha256Of(bytes));
}

}  // namespace orvo::update::testing

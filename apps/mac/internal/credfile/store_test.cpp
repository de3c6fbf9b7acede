/*
 * Exercises the credential store and the session blob on a real folder: modes, links, the size
 * limit, replacement, access lists and failed saves. The fixture gives each test a fresh root and
 * only names the nested folder, so a test either makes it or relies on a save to do so. Tests act
 * through Save, Load and Delete and then inspect the disk directly; the folder listing is what
 * reveals a leftover temporary file. Many assertions compare message text, so rewording an error
 * in the store or the private-file code means changing it here too.
 */
#include "apps/mac/internal/credfile/store.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "apps/mac/internal/credfile/blob.h"
#include "apps/mac/internal/credfile/private_file.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "base/context.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/process.h"

namespace kuvo::credfile {
namespace {

// Each call makes a new key, so two samples differ in PrivateKey although their URL and DeviceID
// are equal.
zibapi::Credentials sampleCredentials() {
  zibapi::Credentials creds;
  creds.URL = "http://127.0.0.1:7070";
  creds.DeviceID = "dev-1";
  creds.PrivateKey = *zibapi::MarshalPrivateKey(*zibapi::GenerateKey());
  return creds;
}

// Describes the path itself rather than what a link points to; the path must exist.
base::FileMode modeOf(const std::string& path) { return base::Lstat(path)->Permissions(); }

// Sorted because readdir promises no order. Hidden names are included, since the temporary files
// of a save begin with a dot. The folder must exist.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* handle = opendir(dir.c_str());
  while (dirent* entry = readdir(handle)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(handle);
  std::sort(names.begin(), names.end());
  return names;
}

class CredfileTest : public ::testing::Test {
 protected:
  CredfileTest() : root_(*base::MkdirTemp("", "credfile-*")) {
    folder_ = base::filepath::Join({root_, ".config", "kuvo"});
    path_ = base::filepath::Join({folder_, "credentials.json"});
  }
  ~CredfileTest() override { (void)base::RemoveAll(root_); }

  // Puts a file in place without going through the store, so a test can choose content and a mode
  // that a save would never produce.
  void writeRaw(std::string_view bytes, base::FileMode mode) {
    ASSERT_TRUE(base::MkdirAll(folder_, 0700));
    ASSERT_TRUE(base::WriteFile(path_, bytes, mode));
    // The umask can take bits away when a file is created, so the mode is set again explicitly.
    ASSERT_EQ(chmod(path_.c_str(), mode), 0);
  }

  std::string root_;
  std::string folder_;
  std::string path_;
};

TEST_F(CredfileTest, SaveThenLoadInAPrivateFolder) {
  Store store(path_);
  const zibapi::Credentials creds = sampleCredentials();
  ASSERT_TRUE(store.Save(creds));
  EXPECT_EQ(modeOf(folder_), 0700u);
  EXPECT_EQ(modeOf(path_), 0600u);
  // A second Store on the same path shows that the values come from the disk and not from the
  // first object.
  base::Result<zibapi::Credentials> loaded = Store(path_).Load();
  ASSERT_TRUE(loaded) << loaded.error().Message();
  EXPECT_EQ(loaded->URL, creds.URL);
  EXPECT_EQ(loaded->PrivateKey, creds.PrivateKey);
  base::Result<std::string> raw = base::ReadFile(path_);
  EXPECT_FALSE(raw->ends_with("\n"));
  EXPECT_EQ(*raw, *zibapi::EncodeCredentials(creds));
}

TEST_F(CredfileTest, SavingTwiceLeavesOneFile) {
  Store store(path_);
  zibapi::Credentials creds = sampleCredentials();
  ASSERT_TRUE(store.Save(creds));
  creds.DeviceID = "dev-2";
  ASSERT_TRUE(store.Save(creds));
  // The full listing proves two things: the second save replaced the file, and neither save left
  // its temporary file.
  EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"credentials.json"});
  EXPECT_EQ(store.Load()->DeviceID, "dev-2");
}

TEST_F(CredfileTest, EmptyStoresAndDeletes) {
  Store store(path_);
  // Nothing has made the folder yet, so these loads and deletes meet a missing folder as well as a
  // missing file.
  base::Result<zibapi::Credentials> none = store.Load();
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().SameAs(zibapi::ErrNoCredentials()));
  EXPECT_TRUE(store.Delete());
  Blob blob(base::filepath::Join({folder_, "cloud.json"}));
  base::Result<std::string> session = blob.Load();
  ASSERT_TRUE(session);
  EXPECT_EQ(*session, "");
  EXPECT_TRUE(blob.Delete());

  ASSERT_TRUE(store.Save(sampleCredentials()));
  ASSERT_TRUE(store.Delete());
  EXPECT_FALSE(base::PathExists(path_));
}

TEST_F(CredfileTest, SymbolicLinksFoldersAndPipesAreNotFiles) {
  ASSERT_TRUE(Store(base::filepath::Join({root_, "real.json"})).Save(sampleCredentials()));
  ASSERT_TRUE(base::MkdirAll(folder_, 0700));
  // The link leads to a valid credentials file, so a Load that followed it would succeed and the
  // test would notice.
  ASSERT_EQ(symlink(base::filepath::Join({root_, "real.json"}).c_str(), path_.c_str()), 0);
  EXPECT_EQ(Store(path_).Load().error().Message(), "credfile: the credentials are not a file");

  ASSERT_TRUE(base::Remove(path_));
  ASSERT_TRUE(base::MkdirAll(path_, 0700));
  EXPECT_EQ(Store(path_).Load().error().Message(), "credfile: the credentials are not a file");

  const std::string pipe = base::filepath::Join({folder_, "cloud.json"});
  // An ordinary open of a pipe for reading waits for a writer. None exists here, so the test also
  // shows that opening does not block.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(Blob(pipe).Load().error().Message(), "credfile: the session are not a file");
}

TEST_F(CredfileTest, OpenPermissionsAreRepairedOnRead) {
  // Mode 0644 lets group and others read, which the load must both tolerate and correct.
  writeRaw(*zibapi::EncodeCredentials(sampleCredentials()), 0644);
  ASSERT_TRUE(Store(path_).Load());
  EXPECT_EQ(modeOf(path_), 0600u);
}

TEST_F(CredfileTest, SizeIsCappedAtOneMebibyte) {
  std::string json = *zibapi::EncodeCredentials(sampleCredentials());
  // JSON allows trailing white space, so padding with spaces brings the file to exactly the limit
  // and keeps it decodable.
  json.resize(detail::kMaxFileBytes, ' ');
  writeRaw(json, 0600);
  base::Result<zibapi::Credentials> exact = Store(path_).Load();
  ASSERT_TRUE(exact) << exact.error().Message();
  EXPECT_EQ(exact->DeviceID, "dev-1");

  writeRaw(std::string(2 << 20, ' '), 0600);
  EXPECT_EQ(Store(path_).Load().error().Message(), "credfile: stored credentials are unreadable");
}

TEST_F(CredfileTest, UndecodableJsonIsUnreadable) {
  // Well-formed JSON with a number where the URL belongs, so it is the decoding into Credentials
  // that fails, not the parsing.
  writeRaw(R"({"url":7})", 0600);
  EXPECT_EQ(Store(path_).Load().error().Message(), "credfile: stored credentials are unreadable");
}

TEST_F(CredfileTest, BlobKeepsBytesAsTheyAre) {
  Blob blob(base::filepath::Join({folder_, "cloud.json"}));
  // Control bytes that are not JSON: the blob has to return them without interpreting them.
  const std::string session(2561, '\x01');
  ASSERT_TRUE(blob.Save(session));
  EXPECT_EQ(*blob.Load(), session);
  EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"cloud.json"});
}

// Saved, such a file would read back as unreadable, and the session it
// replaced would be gone.
TEST_F(CredfileTest, ASaveLargerThanTheReaderTakesFailsAndKeepsTheFile) {
  Blob blob(base::filepath::Join({folder_, "cloud.json"}));
  const std::string whole(detail::kMaxFileBytes, 's');
  ASSERT_TRUE(blob.Save(whole));
  ASSERT_EQ(*blob.Load(), whole);
  // One byte over the limit. The file saved before must survive, because the size is checked
  // before anything on disk is touched.
  base::Result<void> over = blob.Save(whole + "s");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().Message(),
            "credfile: save session: 1048577 bytes, more than a private file holds (1048576)");
  base::Result<std::string> kept = blob.Load();
  ASSERT_TRUE(kept) << kept.error().Message();
  EXPECT_EQ(*kept, whole);
  EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"cloud.json"});
}

TEST_F(CredfileTest, InheritedAccessListIsRemoved) {
  ASSERT_TRUE(base::MkdirAll(folder_, 0700));
  // New files inherit a default entry on their folder, so the temporary file starts life with an
  // access list that the save has to strip.
  base::Command setfacl{.Path = "setfacl", .Args = {"-d", "-m", "u:nobody:r", folder_}};
  base::Result<base::ProcessResult> set = base::Run(base::Background(), std::move(setfacl));
  ASSERT_TRUE(set && set->Status.Success()) << "setfacl is a test dependency (package acl)";

  ASSERT_TRUE(Store(path_).Save(sampleCredentials()));
  char value[256];
  EXPECT_EQ(getxattr(path_.c_str(), "system.posix_acl_access", value, sizeof value), -1);
  // ENODATA means that the attribute does not exist, which tells a removed list from a lookup that
  // failed for another reason.
  EXPECT_EQ(errno, ENODATA);
  EXPECT_EQ(modeOf(path_), 0600u);
}

TEST_F(CredfileTest, FailedSaveLeavesNoTemporaryFile) {
  // A folder where the file should be makes the final rename fail.
  ASSERT_TRUE(base::MkdirAll(base::filepath::Join({path_, "inside"}), 0700));
  base::Result<void> saved = Store(path_).Save(sampleCredentials());
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().Message().starts_with("credfile: save credentials: rename "))
      << saved.error().Message();
  // The one name left is the folder standing in the file's place; the temporary file is gone.
  EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"credentials.json"});
}

TEST_F(CredfileTest, FailedAccessListRemovalIsReported) {
  // A stand-in tools folder whose chmod refuses.
  const std::string tools = base::filepath::Join({root_, "tools"});
  ASSERT_TRUE(base::MkdirAll(tools, 0700));
  ASSERT_TRUE(base::WriteFile(base::filepath::Join({tools, "defaults"}), "#!/bin/sh\n", 0700));
  // The echoed line has spaces at both ends; the message expected below has none, which checks the
  // trimming.
  ASSERT_TRUE(base::WriteFile(base::filepath::Join({tools, "chmod"}),
                              "#!/bin/sh\necho '  chmod: no ACL support  '\nexit 1\n", 0700));
  // Set for this one save and unset before the assertions, so a failing assertion cannot leave it
  // behind for later tests.
  setenv("KUVO_STANDIN_TOOLS", tools.c_str(), 1);
  base::Result<void> saved = Store(path_).Save(sampleCredentials());
  unsetenv("KUVO_STANDIN_TOOLS");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().Message(),
            "credfile: save credentials: remove the ACL: exit status 1: chmod: no ACL support");
  // The save made the folder before it failed, so an empty listing means that neither a target nor
  // a temporary file remains.
  EXPECT_TRUE(namesIn(folder_).empty());
}

}  // namespace
}  // namespace kuvo::credfile

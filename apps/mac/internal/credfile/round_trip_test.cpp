// A device pairs with the stand-in engine from a pairing string the engine
// issued, keeps its credentials in the file store, and a new client made from
// the stored credentials is recognised by the engine.

#include <gtest/gtest.h>

#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/identity/pairing.h"
#include "base/filepath.h"
#include "base/files.h"
#include "standin/zib/engine.h"

namespace kuvo::credfile {
namespace {

TEST(RoundTrip, PairSaveLoadAndAskWhoTheDeviceIs) {
  std::unique_ptr<standin::zib::Engine> engine = std::move(*standin::zib::Engine::Start({}));
  const std::string root = *base::MkdirTemp("", "credfile-round-trip-*");
  const std::string path = base::filepath::Join({root, "kuvo", "credentials.json"});

  {
    base::Result<zibapi::Pairing> pairing =
        zibapi::ParsePairing(*engine->IssuePairing({}), base::RealClock().Now());
    ASSERT_TRUE(pairing) << pairing.error().Message();
    base::Result<zibapi::DeviceKey> key = zibapi::GenerateKey();
    ASSERT_TRUE(key);
    base::Result<std::unique_ptr<zibapi::Client>> client =
        zibapi::NewClient(pairing->Origin, zibapi::NewSigner(*key));
    ASSERT_TRUE(client);
    base::Result<zibapi::PairResponse> paired =
        (*client)->Pair(base::Background(), pairing->Code, "Round-trip Mac");
    ASSERT_TRUE(paired) << paired.error().Message();

    zibapi::Credentials creds{.URL = pairing->Origin, .DeviceID = paired->DeviceID};
    creds.PrivateKey = *zibapi::MarshalPrivateKey(*key);
    creds.Access = pairing->Access;
    ASSERT_TRUE(Store(path).Save(creds));
  }

  base::Result<zibapi::Credentials> loaded = Store(path).Load();
  ASSERT_TRUE(loaded) << loaded.error().Message();
  base::Result<std::shared_ptr<zibapi::Signer>> signer = loaded->Signer();
  ASSERT_TRUE(signer);
  base::Result<std::unique_ptr<zibapi::Client>> client = zibapi::NewClient(loaded->URL, *signer);
  ASSERT_TRUE(client);
  base::Result<zibapi::MeResponse> me = (*client)->Me(base::Background());
  ASSERT_TRUE(me) << me.error().Message();
  EXPECT_EQ(me->DeviceID, loaded->DeviceID);
  EXPECT_EQ(me->Name, "Round-trip Mac");
  EXPECT_EQ(me->Fingerprint, *zibapi::Fingerprint(*loaded->Key()));

  // Another key claiming the stored device id is refused.
  (*signer)->Key = *zibapi::GenerateKey();
  base::Result<zibapi::MeResponse> forged = (*client)->Me(base::Background());
  ASSERT_FALSE(forged);
  EXPECT_EQ(base::As<zibapi::Error>(forged.error())->Status, 401);
  ASSERT_TRUE(base::RemoveAll(root));
}

}  // namespace
}  // namespace kuvo::credfile

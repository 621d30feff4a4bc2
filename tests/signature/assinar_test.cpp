// tavex-cli assinar: the EAD record it writes verifies with assinatura, paf and
// OpenSSL; what it refuses leaves the file as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "cli/commands.h"
#include "printer/library_support.h"
#include "signature/file_signing.h"
#include "signing_helpers.h"
#include "support/cli_capture.h"
#include "support/files.h"
#include "support/resource_limits.h"

namespace tavex {
namespace {

namespace fs = std::filesystem;
using testing::CliOutcome;
using testing::readFile;
using testing::runCaptured;
using testing::TempDir;
using testing::writeFile;

#define REQUIRE_KEY(name)                                              \
  const testing::TestKey* name = testing::sharedKey(65537);            \
  if (name == nullptr) GTEST_SKIP() << "openssl is not available"

std::string chaveXml(const testing::TestKey& key) {
  return "<chave><modulo>" + key.modulusHex + "</modulo><expoente_publico>" + key.exponentHex +
         "</expoente_publico></chave>";
}

// A folder with the catalogue of manufacturer ACME and the software house Casa, both
// with `key`; commands run with it as the current folder.
struct SigningFolder {
  TempDir dir;
  testing::CurrentDirectoryGuard cwd;

  explicit SigningFolder(const testing::TestKey& key) {
    fs::create_directories(dir.path() / "ACME");
    fs::create_directories(dir.path() / "SHouse");
    writeFile(dir.file("ACME/ACME.xml"),
              "<fabricante><dll><nome>libacme.so</nome>" + chaveXml(key) + "<modelo>M1</modelo></dll></fabricante>");
    writeFile(dir.file("SHouse/Casa.xml"), "<empresa_desenvolvedora><nome>Casa</nome>" + chaveXml(key) +
                                               "</empresa_desenvolvedora>");
    fs::current_path(dir.path());
  }
  std::string path(const std::string& name) const { return dir.file(name); }
};

CliOutcome assinar(const cli::Args& args) { return runCaptured(cli::runAssinar, args); }
int assinatura(const std::string& file) { return runCaptured(cli::runAssinatura, {file, "--fabricante", "ACME"}).status; }
int paf(const std::string& file) { return runCaptured(cli::runPaf, {file, "--software-house", "Casa"}).status; }

std::string unsignedCotepe() {
  std::string content = readFile(std::string(TAVEX_SOURCE_DIR) + "/exemplos/tdm_valido.txt");
  return content.erase(content.rfind("EAD"));
}

TEST(Assinar, ACotepeFileSignedVerifiesWithAssinaturaAndMatchesOpenssl) {
  REQUIRE_KEY(key);
  SigningFolder folder(*key);
  const std::string content = unsignedCotepe();
  writeFile(folder.path("tdm.txt"), content);

  const CliOutcome signedRun = assinar({"tdm.txt", "--chave-privada", key->pemPath});
  ASSERT_EQ(signedRun.status, cli::kOk) << signedRun.err;
  EXPECT_EQ(signedRun.out, "Arquivo assinado: tdm.txt\n");
  const std::string signedText = readFile(folder.path("tdm.txt"));
  // PKCS #1 v1.5 is deterministic: OpenSSL signs the same bytes to the same value.
  EXPECT_EQ(signedText, testing::withEad(content, testing::hexText(testing::opensslMd5Signature(*key, content))));
  EXPECT_EQ(assinatura("tdm.txt"), cli::kOk);
  EXPECT_EQ(paf("tdm.txt"), cli::kOk) << "the same record for both checks";

  // One byte changed anywhere before the EAD line, a CR included: invalid.
  for (std::size_t at : {std::size_t{0}, content.find("DINHEIRO"), content.size() - 2}) {
    std::string tampered = signedText;
    tampered[at] ^= 0x01;
    writeFile(folder.path("alterado.txt"), tampered);
    const CliOutcome verdict = runCaptured(cli::runAssinatura, {"alterado.txt", "--fabricante", "ACME"});
    EXPECT_EQ(verdict.status, cli::kFound) << at;
    EXPECT_EQ(verdict.err, "Erro!: Assinatura Inválida!\n") << at;
  }
}

TEST(Assinar, ALastLineWithoutItsEndGetsCrLfBeforeTheEadLine) {
  REQUIRE_KEY(key);
  SigningFolder folder(*key);
  std::string content = unsignedCotepe();
  content.resize(content.size() - 2);
  writeFile(folder.path("sem_fim.txt"), content);
  ASSERT_EQ(assinar({"sem_fim.txt", "--chave-privada", key->pemPath}).status, cli::kOk);
  const std::string signedText = readFile(folder.path("sem_fim.txt"));
  EXPECT_EQ(signedText.substr(0, content.size() + 5), content + "\r\nEAD");
  EXPECT_EQ(signedText.size(), content.size() + 2 + 259 + 2);
  EXPECT_EQ(assinatura("sem_fim.txt"), cli::kOk);
}

TEST(Assinar, PafFilesNeedTheFlagAndVerifyWithPaf) {
  REQUIRE_KEY(key);
  SigningFolder folder(*key);
  const std::string content = testing::joinLines({"P1112223330001811234567890", "P9112223330001810001"});
  writeFile(folder.path("venda.txt"), content);

  const CliOutcome refused = assinar({"venda.txt", "--chave-privada", key->pemPath});
  EXPECT_EQ(refused.status, cli::kCannotRun);
  EXPECT_NE(refused.err.find("não é um arquivo COTEPE"), std::string::npos) << refused.err;
  EXPECT_EQ(readFile(folder.path("venda.txt")), content);

  ASSERT_EQ(assinar({"venda.txt", "--chave-privada", key->pemPath, "--paf"}).status, cli::kOk);
  EXPECT_EQ(paf("venda.txt"), cli::kOk);
  EXPECT_EQ(readFile(folder.path("venda.txt")).substr(0, content.size()), content);
}

TEST(Assinar, AFileEndingInEadIsRefusedUnlessTheSignatureIsReplaced) {
  REQUIRE_KEY(key);
  const testing::TestKey* other = testing::sharedKey(3);
  if (other == nullptr) GTEST_SKIP() << "openssl is not available";
  SigningFolder folder(*key);
  const std::string content = unsignedCotepe();
  // Signed with another key, its EAD line ended by a lone LF (which the check cannot
  // read): still an EAD line to assinar.
  const std::string foreign = testing::withEad(content, testing::hexText(testing::opensslMd5Signature(*other, content)), "\n");
  writeFile(folder.path("tdm.txt"), foreign);

  const CliOutcome refused = assinar({"tdm.txt", "--chave-privada", key->pemPath});
  EXPECT_EQ(refused.status, cli::kCannotRun);
  EXPECT_EQ(refused.err, "Erro!: O arquivo tdm.txt já termina com um registro EAD. Para trocar a assinatura, use "
                         "--substituir.\n");
  EXPECT_EQ(readFile(folder.path("tdm.txt")), foreign);

  const CliOutcome replaced = assinar({"tdm.txt", "--chave-privada", key->pemPath, "--substituir"});
  ASSERT_EQ(replaced.status, cli::kOk) << replaced.err;
  EXPECT_EQ(replaced.out, "Assinatura substituída: tdm.txt\n");
  EXPECT_EQ(readFile(folder.path("tdm.txt")),
            testing::withEad(content, testing::hexText(testing::opensslMd5Signature(*key, content))));
  EXPECT_EQ(assinatura("tdm.txt"), cli::kOk);
  // Replacing again changes nothing.
  ASSERT_EQ(assinar({"tdm.txt", "--chave-privada", key->pemPath, "--substituir"}).status, cli::kOk);
  EXPECT_EQ(assinatura("tdm.txt"), cli::kOk);
}

// A blank line after the EAD line (an editor's final CR LF) does not hide the
// signature: the file is still signed, and replacing the signature drops the blank.
TEST(Assinar, ABlankLineAfterTheEadLineStillMeansSigned) {
  REQUIRE_KEY(key);
  SigningFolder folder(*key);
  const std::string content = unsignedCotepe();
  const std::string signedFile = testing::withEad(content, testing::hexText(testing::opensslMd5Signature(*key, content)));
  writeFile(folder.path("tdm.txt"), signedFile + "\r\n");

  EXPECT_EQ(assinar({"tdm.txt", "--chave-privada", key->pemPath}).status, cli::kCannotRun);
  EXPECT_EQ(readFile(folder.path("tdm.txt")), signedFile + "\r\n");
  ASSERT_EQ(assinar({"tdm.txt", "--chave-privada", key->pemPath, "--substituir"}).status, cli::kOk);
  EXPECT_EQ(readFile(folder.path("tdm.txt")), signedFile);
}

TEST(Assinar, AFailedWriteLeavesTheOriginalAndNoTemporaryFile) {
  REQUIRE_KEY(key);
  SigningFolder folder(*key);
  const std::string content = unsignedCotepe();
  writeFile(folder.path("tdm.txt"), content);
  CliOutcome failed;
  {
    testing::FileSizeLimit limit(content.size() + 100);  // the copy fits, the EAD line does not
    failed = assinar({"tdm.txt", "--chave-privada", key->pemPath});
  }
  EXPECT_EQ(failed.status, cli::kCannotRun);
  EXPECT_NE(failed.err.find("Não foi possível gravar o arquivo assinado tdm.txt"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("O original não foi alterado."), std::string::npos) << failed.err;
  EXPECT_EQ(readFile(folder.path("tdm.txt")), content);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.dir.path())) ++entries;
  EXPECT_EQ(entries, 3u) << "ACME, SHouse and tdm.txt only";
}

TEST(Assinar, LinksAndUnusableKeysAreRefusedWithoutTouchingTheFile) {
  REQUIRE_KEY(key);
  SigningFolder folder(*key);
  const std::string content = unsignedCotepe();
  writeFile(folder.path("tdm.txt"), content);
  fs::create_symlink(folder.path("tdm.txt"), folder.path("link.txt"));
  CliOutcome r = assinar({"link.txt", "--chave-privada", key->pemPath});
  EXPECT_EQ(r.status, cli::kCannotRun);
  EXPECT_NE(r.err.find("link simbólico"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_symlink(folder.path("link.txt")));

  writeFile(folder.path("cifrada.pem"), "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIB\n-----END ENCRYPTED PRIVATE KEY-----\n");
  writeFile(folder.path("texto.pem"), "nada aqui\n");
  writeFile(folder.path("publica.pem"), "-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----\n");
  const std::string small = folder.path("pequena.pem");
  const bool haveSmall = std::system(("openssl genrsa -out '" + small + "' 512 >/dev/null 2>&1").c_str()) == 0;
  const std::pair<const char*, const char*> cases[] = {
      {"ausente.pem", "Não foi possível ler a chave privada ausente.pem"},
      {"cifrada.pem", "protegida por senha"},
      {"texto.pem", "não contém uma chave privada RSA em PEM"},
      {"publica.pem", "não contém uma chave privada RSA em PEM"},
      {"pequena.pem", "não tem 1024 bits"},
      {"ACME", "Não foi possível ler a chave privada ACME (é uma pasta, não um arquivo)."},
  };
  for (const auto& [keyFile, message] : cases) {
    if (std::string(keyFile) == "pequena.pem" && !haveSmall) continue;
    r = assinar({"tdm.txt", "--chave-privada", keyFile});
    EXPECT_EQ(r.status, cli::kCannotRun) << keyFile;
    EXPECT_NE(r.err.find(message), std::string::npos) << keyFile << ": " << r.err;
  }
  EXPECT_EQ(assinar({"tdm.txt"}).status, cli::kCannotRun) << "no key";
  EXPECT_EQ(assinar({"--chave-privada", key->pemPath}).status, cli::kCannotRun) << "no file";
  EXPECT_EQ(assinar({"nao_existe.txt", "--chave-privada", key->pemPath}).status, cli::kCannotRun);
  EXPECT_EQ(readFile(folder.path("tdm.txt")), content);
}

std::size_t entriesOf(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

// A key whose parts do not belong together signs nothing, a file already signed
// included: the signature is checked with the key's public half first.
TEST(Assinar, ADamagedKeyIsRefusedAndTheFileKept) {
  REQUIRE_KEY(key);
  SigningFolder folder(*key);
  const std::string content = unsignedCotepe();
  const std::string signedFile = testing::withEad(content, testing::hexText(testing::opensslMd5Signature(*key, content)));
  for (const bool inModulus : {true, false})
    for (const bool replacing : {false, true}) {
      const std::string damaged = testing::damagedKeyPem(*key, inModulus);
      ASSERT_FALSE(damaged.empty());
      const std::string before = replacing ? signedFile : content;
      writeFile(folder.path("tdm.txt"), before);
      cli::Args args = {"tdm.txt", "--chave-privada", damaged};
      if (replacing) args.push_back("--substituir");
      const CliOutcome r = assinar(args);
      EXPECT_EQ(r.status, cli::kCannotRun) << inModulus << replacing;
      EXPECT_EQ(r.err, "Erro!: A chave privada não confere: a assinatura feita com ela não é verificada pela sua "
                       "chave pública (a chave está danificada). O arquivo tdm.txt não foi alterado.\n");
      EXPECT_EQ(readFile(folder.path("tdm.txt")), before);
      EXPECT_EQ(entriesOf(folder.dir.path()), 3u);
    }
}

// Refusals of the file itself: the key of the run (by any name), a read-only file
// (for root too); the file stays byte for byte and nothing is left beside it.
TEST(Assinar, TheKeyFileAndReadOnlyFilesAreNotSigned) {
  REQUIRE_KEY(key);
  SigningFolder folder(*key);
  const std::string pem = readFile(key->pemPath);
  writeFile(folder.path("chave.pem"), pem);
  fs::create_hard_link(folder.path("chave.pem"), folder.path("mesma.pem"));
  writeFile(folder.path("ro.txt"), unsignedCotepe());
  fs::permissions(folder.path("ro.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const struct {
    cli::Args args;
    std::string file, message;
  } cases[] = {
      {{"--paf", "--chave-privada", "chave.pem", "--", "chave.pem"}, "chave.pem",
       "Erro!: O arquivo chave.pem é a própria chave privada desta assinatura: ele não foi alterado.\n"},
      {{"mesma.pem", "--paf", "--chave-privada", "chave.pem"}, "chave.pem",
       "Erro!: O arquivo mesma.pem é a própria chave privada desta assinatura: ele não foi alterado.\n"},
      {{"ro.txt", "--chave-privada", "chave.pem"}, "ro.txt",
       "Erro!: O arquivo ro.txt é somente leitura. Ele não foi gravado; libere a gravação para substituí-lo.\n"},
  };
  for (const auto& c : cases) {
    const std::string before = readFile(folder.path(c.file));
    const CliOutcome r = assinar(c.args);
    EXPECT_EQ(r.status, cli::kCannotRun) << c.args[0];
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(readFile(folder.path(c.file)), before) << c.args[0];
  }
  EXPECT_EQ(entriesOf(folder.dir.path()), 5u);
}

// A signal that came before the signed file took the name stops the run: the
// file as it was, exit 2, and the signal spent (it does not end the program).
TEST(Assinar, ASignalBeforeTheRenameInterruptsAndKeepsTheFile) {
  REQUIRE_KEY(key);
  SigningFolder folder(*key);
  const std::string content = unsignedCotepe();
  writeFile(folder.path("tdm.txt"), content);
  sigset_t term, previous;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &previous), 0);
  ASSERT_EQ(::raise(SIGTERM), 0);  // held: it waits for the run
  const CliOutcome r = assinar({"--chave-privada", key->pemPath, "--", "tdm.txt"});
  sigset_t pending;
  sigpending(&pending);
  const bool left = sigismember(&pending, SIGTERM) == 1;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  EXPECT_FALSE(left);
  EXPECT_EQ(r.status, cli::kCannotRun);
  EXPECT_EQ(r.err, "Erro!: Interrompido: o arquivo tdm.txt não foi assinado e ficou como estava.\n");
  EXPECT_EQ(readFile(folder.path("tdm.txt")), content);
  EXPECT_EQ(entriesOf(folder.dir.path()), 3u);
  ASSERT_EQ(assinar({"--chave-privada", key->pemPath, "--", "tdm.txt"}).status, cli::kOk) << "'--' before the file";
  EXPECT_EQ(assinatura("tdm.txt"), cli::kOk);
}

// Both PEM forms OpenSSL writes give the key the signature tests know.
TEST(PrivateKeyPem, Pkcs1AndPkcs8GiveTheSameKey) {
  REQUIRE_KEY(key);
  TempDir dir;
  const std::string pkcs1 = dir.file("rsa.pem"), pkcs8 = dir.file("pkcs8.pem");
  ASSERT_EQ(std::system(("openssl rsa -traditional -in '" + key->pemPath + "' -out '" + pkcs1 + "' 2>/dev/null && " +
                         "openssl pkcs8 -topk8 -nocrypt -in '" + key->pemPath + "' -out '" + pkcs8 + "'")
                            .c_str()),
            0);
  for (const std::string& path : {pkcs1, pkcs8}) {
    const PrivateKeyFile read = readPrivateKeyFile(path);
    ASSERT_EQ(read.reading.error, PrivateKeyError::None) << path;
    EXPECT_EQ(read.reading.key.modulus, key->key.modulus) << path;
    EXPECT_EQ(read.reading.key.publicExponent, key->key.exponent) << path;
    EXPECT_EQ(read.reading.key.privateExponent, key->privateExponent) << path;
  }
  EXPECT_NE(readFile(pkcs1).find("BEGIN RSA PRIVATE KEY"), std::string::npos);
  EXPECT_NE(readFile(pkcs8).find("BEGIN PRIVATE KEY"), std::string::npos);
}

}  // namespace
}  // namespace tavex

#include "signing_helpers.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>

#include "support/files.h"

namespace tavex::testing {

namespace {

TempDir& keyFolder() {
  static TempDir dir;
  return dir;
}

bool run(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

std::unique_ptr<TestKey> makeKey(int exponent) {
  if (!run("openssl version")) return nullptr;
  auto key = std::make_unique<TestKey>();
  key->pemPath = keyFolder().file("key" + std::to_string(exponent) + ".pem");
  const std::string made =
      exponent == 65537 ? "openssl genrsa -out '" + key->pemPath + "' 1024"
                        : "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_keygen_pubexp:" +
                              std::to_string(exponent) + " -out '" + key->pemPath + "'";
  const std::string modulusFile = key->pemPath + ".mod";
  if (!run(made) || !run("openssl rsa -in '" + key->pemPath + "' -noout -modulus > '" + modulusFile + "'"))
    return nullptr;
  std::string modulus = trimmed(readFile(modulusFile));
  if (!modulus.starts_with("Modulus=")) return nullptr;
  key->modulusHex = modulus.substr(8);
  key->exponentHex = exponent == 65537 ? "010001" : "03";
  key->key.modulus = *rsaBytesFromKeyText(key->modulusHex);
  key->key.exponent = *rsaBytesFromKeyText(key->exponentHex);
  // "privateExponent:" is followed by indented lines of colon-separated hexadecimal bytes.
  const std::string textFile = key->pemPath + ".txt";
  if (!run("openssl rsa -in '" + key->pemPath + "' -noout -text > '" + textFile + "'")) return nullptr;
  const std::string text = readFile(textFile);
  const std::size_t from = text.find("privateExponent:");
  if (from == std::string::npos) return nullptr;
  std::string hex;
  for (std::size_t i = text.find('\n', from) + 1; i < text.size() && (text[i] == ' ' || std::isxdigit(static_cast<unsigned char>(text[i])) || text[i] == ':' || text[i] == '\n'); ++i) {
    if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] != ' ') break;
    if (std::isxdigit(static_cast<unsigned char>(text[i]))) hex += text[i];
  }
  const auto d = rsaBytesFromKeyText(hex.size() > 256 ? hex.substr(hex.size() - 256) : hex);
  if (!d) return nullptr;
  key->privateExponent = *d;
  return key;
}

std::string runOnFile(const TestKey& key, const std::string& input, const std::string& command) {
  static int counter = 0;
  const std::string in = keyFolder().file("in" + std::to_string(counter)), out = in + ".out";
  ++counter;
  writeFile(in, input);
  if (!run(command + " -inkey '" + key.pemPath + "' -in '" + in + "' -out '" + out + "'")) return {};
  return readFile(out);
}

}  // namespace

const TestKey* sharedKey(int exponent) {
  static std::map<int, std::unique_ptr<TestKey>> keys;
  auto it = keys.find(exponent);
  if (it == keys.end()) it = keys.emplace(exponent, makeKey(exponent)).first;
  return it->second.get();
}

std::string opensslMd5Signature(const TestKey& key, const std::string& content) {
  // "openssl dgst" takes the key with -sign; put it into the shape runOnFile expects.
  static int counter = 0;
  const std::string in = keyFolder().file("dgst" + std::to_string(counter)), out = in + ".sig";
  ++counter;
  writeFile(in, content);
  if (!run("openssl dgst -md5 -sign '" + key.pemPath + "' -out '" + out + "' '" + in + "'")) return {};
  return readFile(out);
}

std::string rawPrivateOperation(const TestKey& key, const std::string& block) {
  return runOnFile(key, block, "openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:none");
}

std::string hexText(const std::string& bytes, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

RsaBytes toRsaBytes(const std::string& bytes) {
  RsaBytes out{};
  for (std::size_t i = 0; i < out.size() && i < bytes.size(); ++i) out[i] = static_cast<std::uint8_t>(bytes[i]);
  return out;
}

std::string sampleSignedContent() {
  return joinLines({"E01BE0506SC56000000121      IF       EPSON         TM-T81 FBII  01.00.0120220101",
                    "E02BE0506SC56000000121      05.101.232/0001-88",
                    "E14BE0506SC56000000121      0100000001234567800000010",
                    "E21BE0506SC56000000121      DINHEIRO        0000001000"});
}

std::string withEad(const std::string& content, const std::string& signatureHex, const std::string& ending) {
  return content + "EAD" + signatureHex + ending;
}

std::string damagedKeyPem(const TestKey& key, bool inModulus) {
  static int counter = 0;
  const std::string der = keyFolder().file("damaged" + std::to_string(counter++) + ".der"), pem = der + ".pem";
  if (!run("openssl rsa -traditional -in '" + key.pemPath + "' -outform DER -out '" + der + "'")) return {};
  std::string bytes = readFile(der);
  const RsaBytes& part = inModulus ? key.key.modulus : key.privateExponent;
  const std::size_t at = bytes.find(std::string(part.begin() + 8, part.end()));  // past any leading zeros
  if (at == std::string::npos) return {};
  bytes[at + 40] = static_cast<char>(bytes[at + 40] ^ 0x08);
  writeFile(der, bytes);
  // Wrapped as PEM by hand: openssl would not write a key it finds inconsistent.
  if (!run("(echo '-----BEGIN RSA PRIVATE KEY-----'; openssl base64 -in '" + der +
           "'; echo '-----END RSA PRIVATE KEY-----') > '" + pem + "'"))
    return {};
  return pem;
}

}  // namespace tavex::testing

#include "signature/private_key.h"

#include <tomcrypt.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavex {

namespace {

constexpr std::string_view kPkcs1Begin = "-----BEGIN RSA PRIVATE KEY-----";
constexpr std::string_view kPkcs1End = "-----END RSA PRIVATE KEY-----";
constexpr std::string_view kPkcs8Begin = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view kPkcs8End = "-----END PRIVATE KEY-----";

// One DER element: its tag and its contents.
struct Der {
  const std::uint8_t* at = nullptr;
  std::size_t size = 0;

  bool empty() const { return size == 0; }

  // Takes the next element when its tag is `tag`.
  std::optional<Der> take(std::uint8_t tag) {
    if (size < 2 || at[0] != tag) return std::nullopt;
    std::size_t length = at[1], header = 2;
    if (length & 0x80) {
      const std::size_t count = length & 0x7F;
      if (count == 0 || count > 4 || size < 2 + count) return std::nullopt;
      length = 0;
      for (std::size_t i = 0; i < count; ++i) length = (length << 8) | at[2 + i];
      header += count;
    }
    if (length > size - header) return std::nullopt;
    Der contents{at + header, length};
    at += header + length;
    size -= header + length;
    return contents;
  }
};

constexpr std::uint8_t kInteger = 0x02, kOctetString = 0x04, kObjectId = 0x06, kSequence = 0x30;

// A non-negative INTEGER into 128 bytes, right-aligned; its significant byte count in `bytes`.
std::optional<RsaBytes> integerBytes(Der& in, std::size_t* bytes = nullptr) {
  std::optional<Der> value = in.take(kInteger);
  if (!value || value->empty() || (value->at[0] & 0x80)) return std::nullopt;
  while (value->size > 1 && value->at[0] == 0) {
    ++value->at;
    --value->size;
  }
  if (value->size > RsaBytes{}.size()) {
    if (bytes != nullptr) *bytes = value->size;
    return RsaBytes{};  // too large: the caller sees the size
  }
  RsaBytes out{};
  std::copy(value->at, value->at + value->size, out.end() - static_cast<std::ptrdiff_t>(value->size));
  if (bytes != nullptr) *bytes = value->size;
  return out;
}

std::optional<std::vector<std::uint8_t>> base64Between(std::string_view pem, std::string_view begin,
                                                       std::string_view end) {
  const std::size_t from = pem.find(begin);
  if (from == std::string_view::npos) return std::nullopt;
  const std::size_t to = pem.find(end, from + begin.size());
  if (to == std::string_view::npos) return std::nullopt;
  std::string text;
  for (char c : pem.substr(from + begin.size(), to - from - begin.size()))
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') text += c;
  std::vector<std::uint8_t> der(text.size());
  unsigned long length = der.size();
  if (text.empty() || base64_decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), der.data(),
                                    &length) != CRYPT_OK)
    return std::nullopt;
  der.resize(length);
  return der;
}

// RSAPrivateKey ::= SEQUENCE { version, modulus, publicExponent, privateExponent, ... }
PrivateKeyReading fromPkcs1(Der der) {
  PrivateKeyReading r;
  std::optional<Der> body = der.take(kSequence);
  std::size_t modulusBytes = 0;
  std::optional<RsaBytes> n, e, d;
  if (body && body->take(kInteger)) {
    n = integerBytes(*body, &modulusBytes);
    e = integerBytes(*body);
    d = integerBytes(*body);
  }
  if (!n || !e || !d) {
    r.error = PrivateKeyError::NotRsa;
    return r;
  }
  if (modulusBytes != 128 || ((*n)[0] & 0x80) == 0) {
    r.error = PrivateKeyError::Not1024Bits;
    return r;
  }
  r.key = {*n, *e, *d};
  return r;
}

// PrivateKeyInfo ::= SEQUENCE { version, AlgorithmIdentifier (rsaEncryption), OCTET STRING RSAPrivateKey }
PrivateKeyReading fromPkcs8(Der der) {
  static const std::uint8_t kRsaEncryption[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
  std::optional<Der> body = der.take(kSequence);
  std::optional<Der> algorithm, oid, key;
  if (body && body->take(kInteger) && (algorithm = body->take(kSequence)) && (oid = algorithm->take(kObjectId)) &&
      oid->size == sizeof kRsaEncryption && std::equal(oid->at, oid->at + oid->size, kRsaEncryption) &&
      (key = body->take(kOctetString)))
    return fromPkcs1(*key);
  PrivateKeyReading r;
  r.error = PrivateKeyError::NotRsa;
  return r;
}

}  // namespace

PrivateKeyReading readPrivateKeyPem(std::string_view pem) {
  PrivateKeyReading r;
  if (pem.find("ENCRYPTED") != std::string_view::npos) {
    r.error = PrivateKeyError::Encrypted;
    return r;
  }
  const bool pkcs1 = pem.find(kPkcs1Begin) != std::string_view::npos;
  const std::optional<std::vector<std::uint8_t>> der =
      pkcs1 ? base64Between(pem, kPkcs1Begin, kPkcs1End) : base64Between(pem, kPkcs8Begin, kPkcs8End);
  if (!der) {
    r.error = PrivateKeyError::NotPem;
    return r;
  }
  const Der whole{der->data(), der->size()};
  return pkcs1 ? fromPkcs1(whole) : fromPkcs8(whole);
}

}  // namespace tavex

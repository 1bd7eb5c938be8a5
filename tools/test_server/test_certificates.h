// Certificates for TLS tests, made on the spot by the openssl tool: a test authority and
// server certificates signed by it or not, valid or not, for our host name or another.
#pragma once

#include <string>

namespace test_server {

struct TestCertificates {
  std::string folder;
  std::string authority;            // the test authority's certificate (PEM)
  std::string localhost, localhost_key;      // signed, for "localhost" and 127.0.0.1
  std::string self_signed, self_signed_key;  // for "localhost", signed by itself
  std::string expired, expired_key;          // signed, for "localhost", expired in 2020
  std::string other_host, other_host_key;    // signed, for "other.example" (also its common name)
  std::string no_name, no_name_key;          // signed, for "other.example", no common name
};

// Makes every certificate above in folder (created when missing). False with the reason,
// the openssl tool's own output included, on failure.
bool make_test_certificates(const std::string& folder, TestCertificates* out, std::string* error);
// Puts the authority into a certificate folder the way a hashed-folder lookup finds it
// (the certificate and its hash link).
bool install_authority(const TestCertificates& certificates, const std::string& certificate_folder,
                       std::string* error);

}  // namespace test_server

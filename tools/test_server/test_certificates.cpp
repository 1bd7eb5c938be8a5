/*
 * Builds a certificate authority and five server certificates by running the openssl command line
 * tool, so that TLS can be tried with a matching certificate and with ones that differ in issuer,
 * dates or name. make_test_certificates writes the configuration, makes the authority and then
 * signs with it. Each openssl run goes through run_openssl, which waits for the tool to end, so a
 * later run can rely on the files of an earlier one. install_authority comes afterwards: it needs
 * the authority file and copies it into a folder that OpenSSL can search.
 */
#include "test_server/test_certificates.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace test_server {

namespace {

bool write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// A file that cannot be opened reads as an empty string, so a missing log merely leaves the reason
// blank in run_openssl's message.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the openssl tool with the arguments, its output going to log; true on exit code 0.
bool run_openssl(const std::vector<std::string>& arguments, const std::string& log, std::string* error) {
  std::vector<char*> argv;
  std::string program = "openssl";
  argv.push_back(program.data());
  // posix_spawnp takes char*, not const char*, hence the copies. The vector must not grow once
  // pointers into it are taken, and must live until the spawn.
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With /dev/null as its input, a prompt from openssl meets end of file instead of waiting at a
  // terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_TRUNC drops the previous run's output, so the log read for an error holds only this
  // command's text.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Actions run in the order they were added: descriptor 1 must already be the log when 2 becomes
  // a copy of it.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The order of the tests matters: pid is valid only after a successful spawn, and the exit code
  // only after a normal exit. A tool ended by a signal counts as failed.
  bool ok = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok && error) {
    std::string command = "openssl";
    for (const std::string& a : arguments) command += " " + a;
    *error = command + " failed: " + (spawned ? "cannot start it" : read_text(log));
  }
  return ok;
}

// Creates each parent in turn: for "/a/b/c" it makes /a, /a/b and then the whole path. The search
// starts at 1 so that a leading slash does not yield an empty name. mkdir's results are ignored
// because it also fails for a folder that exists; one that could not be made shows up when a file
// in it cannot be opened.
void make_dirs(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0700);
  mkdir(path.c_str(), 0700);
}

// Gives every certificate a new P-256 key. -nodes stores it unencrypted, so no passphrase is asked
// for.
const char* const key_arguments[] = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

}  // namespace

// Both out and error may be null. *out is filled only when every certificate was made; files from
// a failed run stay in the folder.
bool make_test_certificates(const std::string& folder, TestCertificates* out, std::string* error) {
  make_dirs(folder);
  std::string issued = folder + "/issued";
  mkdir(issued.c_str(), 0700);
  const std::string req_config = folder + "/req.cnf";
  const std::string ca_config = folder + "/ca.cnf";
  const std::string log = folder + "/openssl.log";
  // The extension sections serve the self-signed certificates and, through -extfile, the signed
  // ones. Each command passes -subj, which replaces the name in [dn]. unique_subject = no lets the
  // database hold two entries for /CN=localhost, the current and the expired one. commonName is
  // optional because one subject has only an organization. The index and serial are rewritten on
  // each call, so numbering starts again at 1000.
  bool written = write_text(req_config,
                            "[req]\n"
                            "distinguished_name = dn\n"
                            "prompt = no\n"
                            "[dn]\n"
                            "CN = unused\n"
                            "[authority]\n"
                            "basicConstraints = critical,CA:TRUE\n"
                            "keyUsage = critical,keyCertSign,cRLSign\n"
                            "subjectKeyIdentifier = hash\n"
                            "[localhost]\n"
                            "basicConstraints = CA:FALSE\n"
                            "extendedKeyUsage = serverAuth\n"
                            "subjectAltName = DNS:localhost,IP:127.0.0.1\n"
                            "[other]\n"
                            "basicConstraints = CA:FALSE\n"
                            "extendedKeyUsage = serverAuth\n"
                            "subjectAltName = DNS:other.example\n") &&
                 write_text(ca_config,
                            "[ca]\n"
                            "default_ca = test_ca\n"
                            "[test_ca]\n"
                            "database = " + folder + "/index.txt\n"
                            "new_certs_dir = " + issued + "\n"
                            "serial = " + folder + "/serial\n"
                            "default_md = sha256\n"
                            "policy = any_name\n"
                            "unique_subject = no\n"
                            "email_in_dn = no\n"
                            "[any_name]\n"
                            "commonName = optional\n"
                            "organizationName = optional\n") &&
                 write_text(folder + "/index.txt", "") && write_text(folder + "/serial", "1000\n");
  if (!written) {
    if (error) *error = "cannot write the openssl configuration into " + folder;
    return false;
  }

  TestCertificates c;
  c.folder = folder;
  c.authority = folder + "/authority.pem";
  std::string authority_key = folder + "/authority.key";
  auto path = [&](const char* name, std::string* cert, std::string* key) {
    *cert = folder + "/" + name + ".pem";
    *key = folder + "/" + name + ".key";
  };
  path("localhost", &c.localhost, &c.localhost_key);
  path("self_signed", &c.self_signed, &c.self_signed_key);
  path("expired", &c.expired, &c.expired_key);
  path("other_host", &c.other_host, &c.other_host_key);
  path("no_name", &c.no_name, &c.no_name_key);

  // -x509 makes req issue a certificate signed with its own new key instead of a request. Used for
  // the authority and for the certificate that no authority vouches for.
  auto self_signed = [&](const std::string& cert, const std::string& key, const char* subject, const char* extensions) {
    std::vector<std::string> args = {"req", "-x509", "-config", req_config};
    args.insert(args.end(), std::begin(key_arguments), std::end(key_arguments));
    args.insert(args.end(), {"-keyout", key, "-out", cert, "-days", "3650", "-subj", subject, "-extensions", extensions});
    return run_openssl(args, log, error);
  };
  // Dates are given as start and end ("YYYYMMDDHHMMSSZ"), or null for ten years from now.
  auto signed_by_authority = [&](const std::string& cert, const std::string& key, const char* subject,
                                 const char* extensions, const char* start, const char* end) {
    std::string request = cert + ".csr";
    std::vector<std::string> args = {"req", "-new", "-config", req_config};
    args.insert(args.end(), std::begin(key_arguments), std::end(key_arguments));
    args.insert(args.end(), {"-keyout", key, "-out", request, "-subj", subject});
    // Writes the key and the request file, which the ca command below reads.
    if (!run_openssl(args, log, error)) return false;
    // -batch skips ca's confirmation questions, and -notext leaves only the PEM block in the
    // output. The request carries no extensions; they are added here at signing.
    args = {"ca", "-batch", "-config", ca_config, "-cert", c.authority, "-keyfile", authority_key, "-in", request,
            "-out", cert, "-notext", "-extfile", req_config, "-extensions", extensions};
    // end is looked at only when start is given, so pass both or neither.
    if (start)
      args.insert(args.end(), {"-startdate", start, "-enddate", end});
    else
      args.insert(args.end(), {"-days", "3650"});
    return run_openssl(args, log, error);
  };

  // The authority must come first, since its key and certificate sign four of the others; the
  // first failure ends the chain. The expired certificate differs from the localhost one only in
  // its dates, 1 January to 1 February 2020, and the self-signed one in its issuer. no_name has no
  // CN in its subject but still carries other.example as its alternative name.
  bool made = self_signed(c.authority, authority_key, "/CN=Orvane Test Authority", "authority") &&
              signed_by_authority(c.localhost, c.localhost_key, "/CN=localhost", "localhost", nullptr, nullptr) &&
              self_signed(c.self_signed, c.self_signed_key, "/CN=localhost", "localhost") &&
              signed_by_authority(c.expired, c.expired_key, "/CN=localhost", "localhost", "20200101000000Z",
                                  "20200201000000Z") &&
              signed_by_authority(c.other_host, c.other_host_key, "/CN=other.example", "other", nullptr, nullptr) &&
              signed_by_authority(c.no_name, c.no_name_key, "/O=Orvane Tests", "other", nullptr, nullptr);
  if (made && out) *out = c;
  return made;
}

// The rehash log goes to certificates.folder, so that folder must still exist and be writable.
bool install_authority(const TestCertificates& certificates, const std::string& certificate_folder,
                       std::string* error) {
  make_dirs(certificate_folder);
  if (!write_text(certificate_folder + "/orvane_test_authority.pem", read_text(certificates.authority))) {
    if (error) *error = "cannot write into " + certificate_folder;
    return false;
  }
  // OpenSSL looks up an authority in a folder by a file name derived from the subject's hash.
  // rehash creates those names; without it the copied file would not be found.
  return run_openssl({"rehash", certificate_folder}, certificates.folder + "/rehash.log", error);
}

}  // namespace test_server

#include "news_server/tls_identity.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "support/temp.h"
#include "tls_client.h"

namespace papyr::news_server {
namespace {

namespace fs = std::filesystem;

TlsIdentity made_in(const fs::path& folder) {
    auto made = ensure_certificate(folder, {"127.0.0.1"});
    EXPECT_TRUE(made) << made.error();
    return made ? *made : TlsIdentity{};
}

// The identity's key as PEM encrypted with a pass phrase.
std::string encrypted(const std::string& key_pem) {
    BIO* in = BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
    BIO* out = BIO_new(BIO_s_mem());
    char phrase[] = "secret";
    EXPECT_EQ(PEM_write_bio_PrivateKey(out, key, EVP_aes_256_cbc(), nullptr, 0, nullptr, phrase),
              1);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(out);
    EVP_PKEY_free(key);
    BIO_free(in);
    return pem;
}

bool has_notice(const TlsIdentity& identity, std::string_view part) {
    for (const std::string& notice : identity.notices) {
        if (notice.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// OpenSSL would read a pass phrase from the terminal, and without one call
// the key "not a PEM private key"; the service says what is wrong at once,
// and never replaces a key someone chose to encrypt.
TEST(TlsIdentity, AnEncryptedKeyIsAClearErrorAndIsKept) {
    const test::TempDir dir;
    const TlsIdentity identity = made_in(dir / "tls");
    const std::string locked = encrypted(identity.private_key_pem);
    test::write_file(dir / "given-key.pem", locked);
    test::write_file(dir / "given-cert.pem", identity.certificate_pem);
    const auto given = load_certificate(dir / "given-cert.pem", dir / "given-key.pem");
    ASSERT_FALSE(given);
    EXPECT_NE(given.error().find(kEncryptedKey), std::string::npos) << given.error();

    test::write_file(dir / "tls" / "key.pem", locked);
    const auto kept = ensure_certificate(dir / "tls", {"127.0.0.1"});
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error(), (dir / "tls" / "key.pem").string() + ": " + kEncryptedKey);
    EXPECT_EQ(test::read_file(dir / "tls" / "key.pem"), locked);
}

TEST(TlsIdentity, AKeyOtherUsersCanReadIsWarnedAbout) {
    const test::TempDir dir;
    const fs::path key = dir / "tls" / "key.pem";
    made_in(dir / "tls");
    EXPECT_TRUE(made_in(dir / "tls").notices.empty());
    EXPECT_TRUE(load_certificate(dir / "tls" / "cert.pem", key)->notices.empty());

    ::chmod(key.c_str(), 0640);
    EXPECT_TRUE(has_notice(made_in(dir / "tls"), "can be read by other users (mode 0640)"));
    const auto given = load_certificate(dir / "tls" / "cert.pem", key);
    ASSERT_TRUE(given);
    EXPECT_TRUE(has_notice(*given, "Warning: the TLS key " + key.string()));
}

TEST(TlsIdentity, ADamagedSelfMadeKeyIsReplacedAndSaysSo) {
    const test::TempDir dir;
    const TlsIdentity first = made_in(dir / "tls");
    EXPECT_TRUE(first.notices.empty());
    test::write_file(dir / "tls" / "key.pem", "-----BEGIN PRIVATE KEY-----\nbroken\n");
    const TlsIdentity second = made_in(dir / "tls");
    EXPECT_TRUE(second.created);
    EXPECT_NE(second.private_key_pem, first.private_key_pem);
    EXPECT_TRUE(has_notice(second, "were damaged (not a PEM private key): replaced by a new pair"));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "tls" / "key.pem").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(made_in(dir / "tls").notices.empty());  // the new pair is kept as it is
}

// TLS 1.2 and later, and forward-secret (EC)DHE over elliptic curves only,
// whatever the client offers.
TEST(TlsIdentity, TheServerTakesOnlyTls12AndLaterWithEcdhe) {
    test_http::RunningServer server(test_http::test_settings(), {});
    const auto handshake = [&](const std::function<void(SSL_CTX*)>& configure) {
        const int sock = test_http::connect_to(server.port());
        SSL_CTX* context = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_security_level(context, 0);
        configure(context);
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, sock);
        const bool done = SSL_connect(ssl) == 1;
        SSL_free(ssl);
        SSL_CTX_free(context);
        ::close(sock);
        return done;
    };
    EXPECT_TRUE(handshake([](SSL_CTX*) {}));
    EXPECT_TRUE(handshake([](SSL_CTX* c) { SSL_CTX_set_max_proto_version(c, TLS1_2_VERSION); }));
    EXPECT_FALSE(handshake([](SSL_CTX* c) { SSL_CTX_set_max_proto_version(c, TLS1_1_VERSION); }));
    EXPECT_FALSE(handshake([](SSL_CTX* c) {
        SSL_CTX_set_max_proto_version(c, TLS1_2_VERSION);
        SSL_CTX_set_cipher_list(c, "AES128-GCM-SHA256:DHE-RSA-AES128-GCM-SHA256");
    }));
    EXPECT_FALSE(handshake([](SSL_CTX* c) { SSL_CTX_set1_groups_list(c, "ffdhe2048"); }));
}

}  // namespace
}  // namespace papyr::news_server

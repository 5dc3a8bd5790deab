#include "news_server/command_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include "news_server/numeric_address.h"
#include "news_server/program.h"
#include "news_server/tls_identity.h"
#include "support/temp.h"

namespace papyr::news_server {
namespace {

Result<Command> parse(const std::vector<std::string>& arguments) {
    return parse_command_line(arguments);
}

TEST(CommandLine, ReadsEachCommandWithItsOptions) {
    const auto serve =
        parse({"serve", "--listen", "0.0.0.0:8443", "--data=/srv/papyr", "--demo", "--prefetch",
               "0", "--feed-ttl", "60", "--cert", "c.pem", "--key", "k.pem",
               "--test-resolve-publishers", "127.0.0.1", "--release-channel",
               "https://releases.example.org/papyr.json", "--release-key", "release.pub"});
    ASSERT_TRUE(serve) << serve.error();
    const auto& options = std::get<ServeOptions>(*serve);
    EXPECT_EQ(options.listen.host, "0.0.0.0");
    EXPECT_EQ(options.listen.port, 8443);
    EXPECT_EQ(options.data, std::filesystem::path("/srv/papyr"));
    EXPECT_TRUE(options.demo);
    EXPECT_EQ(options.prefetch, 0U);
    EXPECT_EQ(options.feed_fresh_for, std::chrono::seconds(60));
    EXPECT_EQ(options.cert, std::filesystem::path("c.pem"));
    EXPECT_EQ(options.test_resolve_publishers, "127.0.0.1");
    EXPECT_EQ(options.release_channel, "https://releases.example.org/papyr.json");
    EXPECT_EQ(options.release_key, std::filesystem::path("release.pub"));

    const auto plain = parse({"serve"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::get<ServeOptions>(*plain).listen.host, "127.0.0.1");
    EXPECT_EQ(std::get<ServeOptions>(*plain).listen.port, 4548);
    EXPECT_FALSE(std::get<ServeOptions>(*plain).demo);

    const auto feed = parse({"feed", "--source", "dantri", "--category", "xa-hoi", "page.xml"});
    ASSERT_TRUE(feed) << feed.error();
    EXPECT_EQ(std::get<FeedOptions>(*feed).source, "dantri");
    EXPECT_EQ(std::get<FeedOptions>(*feed).input, std::filesystem::path("page.xml"));
    const auto from_stdin = parse({"extract", "--url", "https://vnexpress.net/a.html", "-"});
    ASSERT_TRUE(from_stdin);
    EXPECT_FALSE(std::get<ExtractOptions>(*from_stdin).input.has_value());

    EXPECT_TRUE(std::holds_alternative<HelpCommand>(*parse({"--help"})));
    EXPECT_TRUE(std::holds_alternative<HelpCommand>(*parse({"serve", "--listen", "x", "-h"})));
    EXPECT_TRUE(std::holds_alternative<VersionCommand>(*parse({"--version"})));
}

TEST(CommandLine, UsageErrorsAreOneLineNamingTheProblem) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{}, "a command is needed: serve, feed or extract"},
        {{"start"}, "unknown command start (serve, feed or extract)"},
        {{"serve", "--port", "1"}, "unknown option --port"},
        {{"serve", "--listen"}, "--listen needs a value"},
        {{"serve", "--listen", "localhost:4548"},
         "--listen needs ADDRESS:PORT with a numeric address, such as 127.0.0.1:4548 or "
         "[::1]:4548, not \"localhost:4548\""},
        {{"serve", "--demo", "--demo"}, "--demo is given twice"},
        {{"serve", "--demo=yes"}, "--demo takes no value"},
        {{"serve", "--cert", "c.pem"}, "--cert and --key go together"},
        {{"serve", "--prefetch", "-1"}, "--prefetch needs a whole number from 0 to 50, not \"-1\""},
        {{"serve", "--workers", "0"}, "--workers needs a whole number from 1 to 1024, not \"0\""},
        {{"serve", "extra"}, "unexpected argument extra"},
        {{"serve", "--test-resolve-publishers", "publisher.test"},
         "--test-resolve-publishers needs a numeric IPv4 address"},
        {{"serve", "--release-channel", "http://releases.example.org/papyr.json"},
         "--release-channel: the release channel must be an https:// URL, not "
         "\"http://releases.example.org/papyr.json\""},
        {{"feed", "--source", "vnexpress"}, "feed needs --source ID and --category ID"},
        {{"feed", "--source", "a", "--category", "b", "one", "two"}, "unexpected argument two"},
        {{"extract", "page.html"}, "extract needs --url URL"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto command = parse(arguments);
        ASSERT_FALSE(command) << message;
        EXPECT_EQ(command.error(), message);
        EXPECT_EQ(command.error().find('\n'), std::string::npos);
    }
}

TEST(CommandLine, TheDataFolderFollowsTheConsoleThenXdgThenHome) {
    EXPECT_EQ(*default_data_folder(true, "/x", "/home/u"),
              std::filesystem::path("/mnt/SDCARD/Apps/papyr/server"));
    EXPECT_EQ(*default_data_folder(false, "/x", "/home/u"),
              std::filesystem::path("/x/papyr-server"));
    // A relative XDG_CACHE_HOME does not count.
    EXPECT_EQ(*default_data_folder(false, "relative", "/home/u"),
              std::filesystem::path("/home/u/.cache/papyr-server"));
    EXPECT_EQ(*default_data_folder(false, std::nullopt, "/home/u"),
              std::filesystem::path("/home/u/.cache/papyr-server"));
    EXPECT_FALSE(default_data_folder(false, std::nullopt, std::nullopt));
}

TEST(CommandLine, TheSourcesFileIsBesideTheProgramOrInItsParentFolder) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    EXPECT_EQ(sources_path(std::filesystem::path("given.json"), dir / "bin"),
              std::filesystem::path("given.json"));
    test::write_file(dir / "sources.json", "{}");
    EXPECT_EQ(sources_path(std::nullopt, dir / "bin"), dir.path() / "sources.json");
    test::write_file(dir / "bin" / "sources.json", "{}");
    EXPECT_EQ(sources_path(std::nullopt, dir / "bin"), dir.path() / "bin" / "sources.json");
}

TEST(ListenAddress, TakesNumericAddressesOnly) {
    const std::vector<std::pair<std::string, std::optional<std::pair<std::string, int>>>> cases{
        {"127.0.0.1:4548", std::pair{"127.0.0.1", 4548}},
        {"0.0.0.0:1", std::pair{"0.0.0.0", 1}},
        {"[::1]:4548", std::pair{"::1", 4548}},
        {"[::]:65535", std::pair{"::", 65535}},
        {"::1:4548", std::nullopt},
        {"localhost:4548", std::nullopt},
        {"127.0.0.1", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:45x8", std::nullopt},
        {"[127.0.0.1]:4548", std::nullopt},
        {"127.1:4548", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto address = parse_listen_address(text);
        ASSERT_EQ(address.has_value(), expected.has_value()) << text;
        if (expected) {
            EXPECT_EQ(address->host, expected->first) << text;
            EXPECT_EQ(address->port, expected->second) << text;
        }
    }
}

TEST(ListenAddress, TheNumericStandInsResolveDigitsAndNothingElse) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* result = nullptr;
    ASSERT_EQ(papyr_numeric_getaddrinfo("192.0.2.7", "4548", &hints, &result), 0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->ai_family, AF_INET);
    EXPECT_EQ(result->ai_next, nullptr);
    char host[64];
    char port[16];
    ASSERT_EQ(papyr_numeric_getnameinfo(result->ai_addr, result->ai_addrlen, host, sizeof host,
                                        port, sizeof port, NI_NUMERICHOST),
              0);
    EXPECT_STREQ(host, "192.0.2.7");
    EXPECT_STREQ(port, "4548");
    papyr_numeric_freeaddrinfo(result);

    ASSERT_EQ(papyr_numeric_getaddrinfo("::1", "80", &hints, &result), 0);
    EXPECT_EQ(result->ai_family, AF_INET6);
    papyr_numeric_freeaddrinfo(result);

    EXPECT_EQ(papyr_numeric_getaddrinfo("example.org", "80", &hints, &result), EAI_NONAME);
    EXPECT_EQ(papyr_numeric_getaddrinfo("127.0.0.1", "http", &hints, &result), EAI_SERVICE);
    hints.ai_family = AF_INET6;
    EXPECT_EQ(papyr_numeric_getaddrinfo("127.0.0.1", "80", &hints, &result), EAI_FAMILY);
}

mode_t permissions(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST(TlsIdentity, IsMadeOnceWithAKeyOnlyItsOwnerCanRead) {
    test::TempDir dir;
    const auto made = ensure_certificate(dir / "tls", {"localhost", "127.0.0.1", "::1"});
    ASSERT_TRUE(made) << made.error();
    EXPECT_TRUE(made->created);
    EXPECT_EQ(permissions(dir / "tls" / "key.pem"), 0600U);
    EXPECT_EQ(permissions(dir / "tls"), 0700U);
    EXPECT_TRUE(check_pair(made->certificate_pem, made->private_key_pem));

    const auto again = ensure_certificate(dir / "tls", {"localhost"});
    ASSERT_TRUE(again) << again.error();
    EXPECT_FALSE(again->created);
    EXPECT_EQ(again->certificate_pem, made->certificate_pem);

    // A damaged key is replaced by a new pair, never used.
    test::write_file(dir / "tls" / "key.pem", "-----BEGIN PRIVATE KEY-----\ngarbage\n");
    const auto replaced = ensure_certificate(dir / "tls", {"localhost"});
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_TRUE(replaced->created);
    EXPECT_NE(replaced->certificate_pem, made->certificate_pem);
}

TEST(TlsIdentity, AGivenPairMustBelongTogether) {
    test::TempDir one;
    test::TempDir two;
    const auto first = ensure_certificate(one.path(), {"localhost"});
    const auto second = ensure_certificate(two.path(), {"localhost"});
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(load_certificate(one / "cert.pem", one / "key.pem"));
    const auto mixed = load_certificate(one / "cert.pem", two / "key.pem");
    ASSERT_FALSE(mixed);
    EXPECT_NE(mixed.error().find("the private key does not belong to the certificate"),
              std::string::npos);
    const auto missing = load_certificate(one / "none.pem", one / "key.pem");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "cannot read " + (one / "none.pem").string());
    EXPECT_FALSE(check_pair("not a certificate", first->private_key_pem));
}

}  // namespace
}  // namespace papyr::news_server

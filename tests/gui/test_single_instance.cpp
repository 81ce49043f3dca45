// One instance per user: the lock beside the socket, the acknowledged
// hand-over, a running instance that does not answer, lock and socket files
// of a dead instance or of someone else, the user's runtime folder that
// holds them; and real launches of the program at the same moment.

#include "app/Startup.h"
#include "main_window_fixture.h"
#include "platform/qt/SingleInstance.h"
#include "support/FileMode.h"
#include "support/InChild.h"
#include "support/Printers.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QLocalServer>
#include <QLockFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Start = platform::qt::SingleInstance::Start;
using exstest::ScopedEnv;

QString socketIn(const exstest::TempDir& dir) { return QString::fromStdString(dir / "quorvel.socket"); }

// Hands `paths` over from a thread of its own, as a second process would,
// while this thread's event loop serves the running instance.
std::future<Start> handOverFromElsewhere(const QString& name, QByteArrayList paths, int timeoutMs = 10000) {
    return std::async(std::launch::async, [name, paths, timeoutMs] {
        platform::qt::SingleInstance later(name);
        return later.start(paths, timeoutMs);
    });
}

Start waitFor(std::future<Start>& result) {
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
}

TEST(SingleInstance, HandOverIsAcknowledgedWithThePathsAsBytes) {
    exstest::TempDir dir;
    platform::qt::SingleInstance running(socketIn(dir));
    ASSERT_EQ(running.start({}), Start::Listening);
    EXPECT_TRUE(fs::exists(dir / "quorvel.socket.lock"));
    QSignalSpy received(&running, &platform::qt::SingleInstance::filesHandedOver);

    const QByteArrayList cases[] = {
        {"/a folder/Piano.exs",
         "/b/\xc3\x9cn\xc3\xaf"
         "code $name.EXS",
         "/c/\xff\xfe bad.exs"},
        {},
    };
    for (const QByteArrayList& paths : cases) {
        auto result = handOverFromElsewhere(socketIn(dir), paths);
        EXPECT_EQ(waitFor(result), Start::HandedOver);
        if (received.isEmpty()) {
            ASSERT_TRUE(received.wait(3000));
        }
        EXPECT_EQ(received.takeFirst().at(0).value<QByteArrayList>(), paths);
    }
}

// An instance that holds the lock and whose socket takes the connection but
// never answers: the launch says so naming its file, ends with 1, and
// leaves the socket where it is.
TEST(SingleInstance, NoAcknowledgementEndsTheLaunchWithAMessage) {
    exstest::TempDir dir;
    QLockFile held(socketIn(dir) + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(socketIn(dir)));

    const std::string file = "/music/\xff\xfe bad.exs";
    guitest::ModalHand hand;
    platform::qt::SingleInstance launch(socketIn(dir));
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(app::becomeInstanceOrHandOver(launch, {file}, 400), std::optional<int>(1));
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(400));
    ASSERT_EQ(hand.messages().size(), 1u);
    EXPECT_EQ(hand.messages()[0], QFile::decodeName(QByteArray::fromStdString(app::noAnswerText({file}, 400))));
    EXPECT_TRUE(hand.messages()[0].contains(QStringLiteral(" bad.exs")));
    EXPECT_TRUE(fs::exists(dir / "quorvel.socket"));

    EXPECT_EQ(app::noAnswerText({"/a/Piano.exs"}, 10000),
              "The running Quorvel did not answer within 10 seconds; this file was not opened:\n/a/Piano.exs");
    EXPECT_EQ(app::noAnswerText({"/a/1.exs", "/a/2.exs"}, 10000),
              "The running Quorvel did not answer within 10 seconds; these files were not opened:\n/a/1.exs\n/a/2.exs");
    EXPECT_EQ(app::noAnswerText({}, 10000), "The running Quorvel did not answer within 10 seconds.");
}

// The process id of a process that has ended.
pid_t deadProcessId() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A socket file as an instance leaves it when it is killed.
void leaveSocketFile(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(SingleInstance, LockOfADeadInstanceIsTakenOver) {
    exstest::TempDir dir;
    dir.write("quorvel.socket.lock", std::to_string(deadProcessId()) + "\nquorvel\n\n");
    leaveSocketFile(dir / "quorvel.socket");
    platform::qt::SingleInstance instance(socketIn(dir));
    ASSERT_EQ(instance.start({"/a/Piano.exs"}, 2000), Start::Listening);
    // It listens: a later launch is heard.
    auto result = handOverFromElsewhere(socketIn(dir), {"/a/Piano.exs"});
    EXPECT_EQ(waitFor(result), Start::HandedOver);
}

// Lock or socket entries that are not this user's own kind of file run the
// launch on its own, without listening and without waiting.
TEST(SingleInstance, ForeignLockOrSocketRunsAlone) {
    struct Case {
        const char* what;
        std::function<void(const exstest::TempDir&)> plant;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"lock is a link",
         [](const exstest::TempDir& d) { fs::create_symlink(d.write("elsewhere"), d / "quorvel.socket.lock"); }},
        {"lock of another user",
         [](const exstest::TempDir& d) {
             const std::string lock = d.write("quorvel.socket.lock", "1\nquorvel\n\n");
             ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
         },
         true},
        {"socket path is a plain file", [](const exstest::TempDir& d) { d.write("quorvel.socket"); }},
        {"socket of another user",
         [](const exstest::TempDir& d) {
             leaveSocketFile(d / "quorvel.socket");
             ASSERT_EQ(::lchown((d / "quorvel.socket").c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::getuid() != 0) {
            std::printf("skipped \"%s\": needs root to give a file to another user\n", c.what);
            continue;
        }
        exstest::TempDir dir;
        c.plant(dir);
        platform::qt::SingleInstance instance(socketIn(dir));
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(instance.start({"/a/Piano.exs"}, 3000), Start::Alone);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(2000));
        EXPECT_FALSE(instance.aloneReason().isEmpty());
    }
}

// The folder made for this user in the temporary folder when
// XDG_RUNTIME_DIR is not set.
std::string runtimeFolderIn(const exstest::TempDir& tmp, uid_t user = ::geteuid()) {
    return tmp / ("quorvel-" + std::to_string(user));
}

// A lock and a socket that another user put in the temporary folder, where
// they used to live, no longer keep the launch from becoming the instance:
// both now live in the user's own 0700 runtime folder.
TEST(SingleInstance, EntriesOfOthersInTheTemporaryFolderDoNotMatter) {
    exstest::TempDir tmp;
    const ScopedEnv tmpdir("TMPDIR", tmp.path()), runtime("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedEnv noDisplay("DISPLAY", std::nullopt);
    const std::string old = "quorvel-" + std::to_string(::getuid()) + ".socket";
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(tmp.write(old + ".lock", "1\nquorvel\n\n").c_str(), 65534, 65534), 0);
        leaveSocketFile(tmp / old);
        ASSERT_EQ(::lchown((tmp / old).c_str(), 65534, 65534), 0);
    } else {
        // Without root, a link stands in for an entry that is not ours.
        fs::create_symlink(tmp.write("elsewhere"), tmp / (old + ".lock"));
    }

    platform::qt::SingleInstance instance;
    ASSERT_EQ(instance.start({}), Start::Listening) << instance.aloneReason().toStdString();
    EXPECT_EQ(instance.lockFileName().toStdString(), runtimeFolderIn(tmp) + "/quorvel.socket.lock");
    struct stat st;
    ASSERT_EQ(::lstat(runtimeFolderIn(tmp).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0700));
    EXPECT_EQ(st.st_uid, ::geteuid());
}

// With no runtime folder of the user's own, the launch runs on its own and
// says so on stderr; it neither waits nor puts anything in the folder.
TEST(SingleInstance, RuntimeFolderNotOursRunsAloneWithANote) {
    enum class There { OtherUsersFolder, LinkToOurs, PlainFile };
    struct Case {
        const char* what;
        bool xdgIsAFile;  // XDG_RUNTIME_DIR names a plain file (else unset)
        There there;      // what stands at the place in the temporary folder
    };
    const Case cases[] = {
        {"folder in the temporary folder belongs to another user", false, There::OtherUsersFolder},
        {"XDG_RUNTIME_DIR is a file, the folder in the temporary folder a link", true, There::LinkToOurs},
        {"a plain file in the temporary folder", false, There::PlainFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.there == There::OtherUsersFolder && ::getuid() != 0) {
            std::printf("skipped \"%s\": needs root to give a folder to another user\n", c.what);
            continue;
        }
        exstest::TempDir tmp;
        const std::string folder = runtimeFolderIn(tmp);
        if (c.there == There::LinkToOurs) {
            fs::create_symlink(tmp.mkdir("ours"), folder);
        } else if (c.there == There::PlainFile) {
            tmp.write(fs::path(folder).filename().string());
        } else {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        }
        const ScopedEnv tmpdir("TMPDIR", tmp.path());
        const ScopedEnv runtime("XDG_RUNTIME_DIR",
                                c.xdgIsAFile ? std::optional<std::string>(tmp.write("run")) : std::nullopt);

        testing::internal::CaptureStderr();
        platform::qt::SingleInstance instance;
        const auto code = app::becomeInstanceOrHandOver(instance, {"/a/Piano.exs"}, 3000);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, std::nullopt);
        EXPECT_NE(err.find("Quorvel: there is no runtime folder of this user's own for the socket and its lock; files "
                           "opened later will not reach this instance\n"),
                  std::string::npos)
            << err;
        if (c.there != There::PlainFile) {
            EXPECT_TRUE(exstest::namesIn(folder).empty());
        }
        EXPECT_NE(err.find("Quorvel: " + folder + " is no folder of this user's own"), std::string::npos) << err;
    }
}

// Without XDG_RUNTIME_DIR the place is keyed by the user's number: users
// without a name (no passwd entry) each get a folder of their own, made
// 0700; an own folder with wider bits is narrowed to 0700 and used.
TEST(SingleInstance, RuntimeFolderIsKeyedByTheUsersNumber) {
    // The users without a name reach in: not inside a private TMPDIR.
    exstest::TempDir tmp(exstest::Reach::OpenToAll);
    ASSERT_EQ(::chmod(tmp.path().c_str(), 01777), 0);
    const ScopedEnv tmpdir("TMPDIR", tmp.path()), runtime("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedEnv noDisplay("DISPLAY", std::nullopt);

    ASSERT_EQ(::mkdir(runtimeFolderIn(tmp).c_str(), 0755), 0);
    ASSERT_EQ(::chmod(runtimeFolderIn(tmp).c_str(), 0755), 0);
    EXPECT_EQ(platform::qt::SingleInstance::defaultServerName().toStdString(),
              runtimeFolderIn(tmp) + "/quorvel.socket");
    struct stat st;
    ASSERT_EQ(::lstat(runtimeFolderIn(tmp).c_str(), &st), 0);
    EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0700));

    if (::getuid() != 0) {
        std::printf("skipped the users without a name: needs root to take on their numbers\n");
        return;
    }
    std::vector<uid_t> nameless;
    for (uid_t id = 61000; nameless.size() < 2 && id < 62000; ++id)
        if (!::getpwuid(id)) nameless.push_back(id);
    ASSERT_EQ(nameless.size(), 2u);
    for (const uid_t id : nameless) {
        SCOPED_TRACE(id);
        const auto name = exstest::inChild(
            [id] {
                if (::setgid(id) != 0 || ::setuid(id) != 0) return std::string("no change of user");
                return platform::qt::SingleInstance::defaultServerName().toStdString();
            },
            std::chrono::seconds(30));
        EXPECT_EQ(name, std::optional<std::string>(runtimeFolderIn(tmp, id) + "/quorvel.socket"));
        ASSERT_EQ(::lstat(runtimeFolderIn(tmp, id).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, id);
        EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0700));
    }
}

// One instance per user and display: a launch on another display becomes
// an instance of its own there instead of handing its file to a window it
// cannot see; a display with or without its screen number is one display.
TEST(SingleInstance, KeyedByUserAndDisplay) {
    exstest::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());
    const auto nameOn = [](const char* display) {
        const ScopedEnv set("DISPLAY", display ? std::optional<std::string>(display) : std::nullopt);
        return platform::qt::SingleInstance::defaultServerName().toStdString();
    };
    EXPECT_EQ(nameOn(nullptr), dir / "quorvel.socket");
    EXPECT_EQ(nameOn(":0"), dir / "quorvel-:0.socket");
    EXPECT_EQ(nameOn(":0.0"), nameOn(":0"));
    EXPECT_EQ(nameOn("host:10.1"), dir / "quorvel-host:10.socket");
    EXPECT_EQ(nameOn("/tmp/launch-x/org.x:0"), dir / "quorvel-_tmp_launch-x_org.x:0.socket");

    std::optional<platform::qt::SingleInstance> first, second;
    {
        const ScopedEnv set("DISPLAY", ":0");
        first.emplace();
    }
    {
        const ScopedEnv set("DISPLAY", ":1");
        second.emplace();
    }
    EXPECT_EQ(first->start({}), Start::Listening) << first->aloneReason().toStdString();
    EXPECT_EQ(second->start({"/a/Piano.exs"}, 3000), Start::Listening) << second->aloneReason().toStdString();
}

// ---- real launches of the program ----------------------------------------

// One launch of the program with byte arguments, its stderr in a file.
struct Launch {
    pid_t pid = -1;
    std::string errFile;
    std::optional<int> exitCode;  // once it has ended

    bool ended() {
        if (exitCode) return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != pid) return false;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    void stop() {
        if (!ended()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    std::string err() const {
        std::ifstream in(errFile, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

Launch launch(const exstest::TempDir& dir, const std::string& file, int n) {
    Launch l;
    l.errFile = dir / ("stderr " + std::to_string(n));
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + (dir / "run"), "QT_QPA_PLATFORM=offscreen",
                                    "HOME=" + dir.path()};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("XDG_RUNTIME_DIR=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("HOME=", 0) != 0)
            env.push_back(v);
    }
    std::vector<char*> envp, argv = {const_cast<char*>(QUORVEL_PROGRAM), const_cast<char*>(file.c_str()), nullptr};
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, l.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(::posix_spawn(&l.pid, QUORVEL_PROGRAM, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return l;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(SingleInstance, LaunchesAtTheSameMomentLeaveExactlyOneRunning) {
    exstest::TempDir dir;
    dir.mkdir("run");
    ::chmod((dir / "run").c_str(), 0700);
    constexpr int kLaunches = 6;
    std::vector<std::string> files;
    for (int i = 0; i < kLaunches; ++i) files.push_back(dir.write("Piano " + std::to_string(i) + ".exs"));
    std::vector<Launch> launches;
    for (int i = 0; i < kLaunches; ++i) launches.push_back(launch(dir, files[i], i));

    // All but one end, each with 0 after its hand-over was acknowledged.
    const auto endedCount = [&] {
        int n = 0;
        for (auto& l : launches) n += l.ended() ? 1 : 0;
        return n;
    };
    EXPECT_TRUE(waitUntil([&] { return endedCount() >= kLaunches - 1; }, std::chrono::seconds(60)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(endedCount(), kLaunches - 1);
    Launch* running = nullptr;
    for (auto& l : launches) {
        if (!l.ended())
            running = &l;
        else
            EXPECT_EQ(l.exitCode, std::optional<int>(0)) << l.err();
    }
    ASSERT_NE(running, nullptr);

    // A file whose name is no UTF-8 arrives as that very name.
    const std::string odd = dir.write("\xff\xfe bad.exs");
    Launch late = launch(dir, odd, kLaunches);
    EXPECT_TRUE(waitUntil([&] { return late.ended(); }, std::chrono::seconds(30)));
    EXPECT_EQ(late.exitCode, std::optional<int>(0)) << late.err();

    // The running instance logged every path handed to it, and only those.
    std::vector<std::string> expected;
    for (int i = 0; i < kLaunches; ++i)
        if (&launches[i] != running) expected.push_back("Quorvel: file handed over: " + files[i] + "\n");
    expected.push_back("Quorvel: file handed over: " + odd + "\n");
    const auto logged = [&] {
        const std::string log = running->err();
        for (const auto& line : expected)
            if (log.find(line) == std::string::npos) return false;
        return true;
    };
    EXPECT_TRUE(waitUntil(logged, std::chrono::seconds(10))) << running->err();
    EXPECT_FALSE(running->ended());
    for (auto& l : launches) l.stop();
}

}  // namespace

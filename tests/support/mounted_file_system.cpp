#include "mounted_file_system.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quillmere::testing_support {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uintmax_t kMiB = std::uintmax_t{1} << 20U;
// The smallest images the tools make: btrfs wants about 114 MiB, xfs 300 MiB.
// They stay sparse, so they cost only what is written.
constexpr std::uintmax_t kBtrfsSize = 128 * kMiB;
constexpr std::uintmax_t kXfsSize = 300 * kMiB;
constexpr std::uintmax_t kSmallSize = 64 * kMiB;
constexpr auto kMountTimeout = seconds(20);
constexpr auto kUnmountTimeout = seconds(60);

// The watcher keeps the commands it is given, newest first, until the test
// process closes the pipe or dies, then runs them all. Fd 3 stays open until
// it ends, which tells the test process it is done.
constexpr const char* kWatcherScript = "todo=''\n"
                                       "while IFS= read -r line; do todo=\"$line\n$todo\"; done\n"
                                       "eval \"$todo\"\n";

std::string shellQuoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::optional<std::string> findProgram(std::string_view name) {
  // Root's tools live in the sbin folders, which a test's PATH may lack.
  std::string searched = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  searched += ":/usr/local/sbin:/usr/sbin:/sbin:/usr/local/bin:/usr/bin:/bin";
  std::istringstream folders(searched);
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty())
      continue;
    const fs::path candidate = fs::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0)
      return candidate.string();
  }
  return std::nullopt;
}

// Starts \p argv with standard input from /dev/null and both outputs into
// \p logPath; -1 when the program is missing or fork fails.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& logPath) {
  const auto program = findProgram(argv.front());
  if (!program)
    return -1;
  std::vector<std::string> copies = argv;
  // sshd runs itself again for each connection, from the path it was started by.
  copies.front() = *program;
  std::vector<char*> pointers;
  for (std::string& argument : copies)
    pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const std::string log = logPath.string();
  const pid_t pid = ::fork();
  if (pid != 0)
    return pid;
  const int input = ::open("/dev/null", O_RDONLY);
  const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (input < 0 || output < 0 || ::dup2(input, STDIN_FILENO) < 0 ||
      ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0)
    ::_exit(126);
  // A new session: a Ctrl+C meant for the test does not reach the servers
  // before they are unmounted in order.
  ::setsid();
  ::execv(program->c_str(), pointers.data());
  ::_exit(127);
}

int waitForStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs \p argv to its end; on failure the error names the command and holds
// what it printed.
std::expected<void, std::string> run(const std::vector<std::string>& argv, const fs::path& log) {
  std::error_code ignored;
  fs::remove(log, ignored);
  const pid_t pid = spawn(argv, log);
  if (pid < 0)
    return std::unexpected("cannot start " + argv.front());
  const int status = waitForStatus(pid);
  if (status == 0)
    return {};
  std::string command;
  for (const auto& argument : argv)
    command += (command.empty() ? "" : " ") + argument;
  return std::unexpected(command + " failed (" + std::to_string(status) + "): " + readWhole(log));
}

bool isMounted(const fs::path& mountPoint) {
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5 && fields >> field; ++i) {
    }
    if (field == mountPoint.string())
      return true;
  }
  return false;
}

// The loop devices whose backing file is \p image.
std::vector<std::string> loopDevicesOf(const fs::path& image) {
  std::vector<std::string> devices;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/block", error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("loop"))
      continue;
    std::string backing = readWhole(entry.path() / "loop/backing_file");
    while (!backing.empty() && backing.back() == '\n')
      backing.pop_back();
    if (backing == image.string())
      devices.push_back("/dev/" + name);
  }
  return devices;
}

// A port on 127.0.0.1 that nothing listens on now.
std::expected<int, std::string> freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return std::unexpected(std::string("socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!bound)
    return std::unexpected(std::string("cannot find a free port: ") + std::strerror(errno));
  return ntohs(address.sin_port);
}

bool acceptsConnections(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

bool hasEnded(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

const std::vector<FileSystemTraits>& fileSystemKinds() {
  static const std::vector<FileSystemTraits> kinds = {
      {FileSystemKind::Btrfs, "btrfs", false, {"mkfs.btrfs", "mount", "umount", "losetup"}},
      {FileSystemKind::Xfs, "xfs", false, {"mkfs.xfs", "mount", "umount", "losetup"}},
      {FileSystemKind::Exfat,
       "exfat",
       true,
       {"mkfs.exfat", "mount.exfat-fuse", "mount", "umount", "losetup"}},
      {FileSystemKind::Fat, "fat", true, {"mkfs.fat", "fusefat", "umount"}},
      {FileSystemKind::Ntfs, "ntfs", false, {"mkntfs", "ntfs-3g", "umount"}},
      {FileSystemKind::Sshfs, "sshfs", false, {"sshd", "ssh-keygen", "sshfs", "umount"}},
      {FileSystemKind::Rclone, "rclone", false, {"rclone", "umount"}},
  };
  return kinds;
}

const FileSystemTraits& traitsOf(FileSystemKind kind) {
  for (const auto& traits : fileSystemKinds())
    if (traits.kind == kind)
      return traits;
  return fileSystemKinds().front();
}

std::vector<std::string> missingPrograms(FileSystemKind kind) {
  std::vector<std::string> missing;
  for (const auto program : traitsOf(kind).programs)
    if (!findProgram(program))
      missing.emplace_back(program);
  return missing;
}

MountedFileSystem::MountedFileSystem(FileSystemKind kind, fs::path workFolder)
    : m_kind(kind), m_work(std::move(workFolder)), m_mountPoint(m_work / "mnt") {}

std::expected<std::unique_ptr<MountedFileSystem>, std::string>
MountedFileSystem::mount(FileSystemKind kind, const fs::path& workFolder) {
  std::unique_ptr<MountedFileSystem> mounted(new MountedFileSystem(kind, workFolder));
  if (auto ready = mounted->setUp(); !ready) {
    const std::string left = mounted->unmount();
    return std::unexpected(traitsOf(kind).name.data() + std::string(": ") + ready.error() +
                           (left.empty() ? "" : "; " + left));
  }
  return mounted;
}

MountedFileSystem::~MountedFileSystem() {
  static_cast<void>(unmount());
}

std::expected<void, std::string> MountedFileSystem::setUp() {
  int commands[2];
  int done[2];
  if (::pipe2(commands, O_CLOEXEC) != 0)
    return std::unexpected("pipe");
  if (::pipe2(done, O_CLOEXEC) != 0) {
    ::close(commands[0]);
    ::close(commands[1]);
    return std::unexpected("pipe");
  }
  // Started twice removed, in a session of its own, so that it is nobody's
  // child: whatever ends the test process and its children leaves it alone.
  const pid_t middle = ::fork();
  if (middle == 0) {
    ::setsid();
    if (::fork() != 0)
      ::_exit(0);
    const int null = ::open("/dev/null", O_RDWR);
    if (::dup2(commands[0], 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0 ||
        ::dup2(done[1], 3) < 0)
      ::_exit(126);
    ::execl("/bin/sh", "sh", "-c", kWatcherScript, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(commands[0]);
  ::close(done[1]);
  m_watcherCommands = commands[1];
  m_watcherDone = done[0];
  if (middle < 0 || waitForStatus(middle) != 0)
    return std::unexpected("cannot start the watcher");

  std::error_code error;
  fs::create_directories(m_mountPoint, error);
  if (error)
    return std::unexpected("cannot create " + m_mountPoint.string() + ": " + error.message());
  const std::string image = (m_work / "image").string();
  const std::string mountPoint = m_mountPoint.string();
  switch (m_kind) {
  case FileSystemKind::Btrfs:
    if (auto made = makeImage(kBtrfsSize, {"mkfs.btrfs", "-q", image}); !made)
      return made;
    return mountCommand({"mount", "-o", "loop", image, mountPoint});
  case FileSystemKind::Xfs:
    if (auto made = makeImage(kXfsSize, {"mkfs.xfs", "-q", image}); !made)
      return made;
    return mountCommand({"mount", "-o", "loop", image, mountPoint});
  case FileSystemKind::Exfat:
    // The driver wants a block device when run as root, so the image goes
    // onto a loop device that mount frees again when the driver lets go.
    if (auto made = makeImage(kSmallSize, {"mkfs.exfat", image}); !made)
      return made;
    return mountCommand({"mount", "-t", "exfat-fuse", "-o", "loop", image, mountPoint});
  case FileSystemKind::Fat:
    // FAT32, as cameras format cards up to 32 GB.
    if (auto made = makeImage(kSmallSize, {"mkfs.fat", "-F", "32", image}); !made)
      return made;
    return mountCommand({"fusefat", "-o", "rw+", image, mountPoint});
  case FileSystemKind::Ntfs:
    if (auto made = makeImage(kSmallSize, {"mkntfs", "-F", "-Q", "-q", image}); !made)
      return made;
    return mountCommand({"ntfs-3g", image, mountPoint});
  case FileSystemKind::Sshfs:
    return startSshfs();
  case FileSystemKind::Rclone:
    return startRclone();
  }
  return std::unexpected("unknown kind");
}

std::expected<void, std::string> MountedFileSystem::makeImage(std::uintmax_t size,
                                                              std::vector<std::string> mkfs) {
  m_image = m_work / "image";
  std::ofstream(m_image, std::ios::binary).flush();
  std::error_code error;
  fs::resize_file(m_image, size, error);
  if (error)
    return std::unexpected("cannot size the image: " + error.message());
  // Loop devices the image still holds are detached after the unmount has let
  // go of them (at once for the kernel's file systems, once the driver ends
  // for a FUSE one).
  const std::string image = shellQuoted(m_image.string());
  atEnd("i=0; while [ -n \"$(losetup -j " + image + ")\" ] && [ $i -lt 100 ]; do sleep 0.1; " +
        "i=$((i+1)); done; losetup -j " + image + " | cut -d: -f1 | xargs -r -n1 losetup -d");
  return run(mkfs, m_work / "mkfs.log");
}

std::expected<void, std::string> MountedFileSystem::mountCommand(std::vector<std::string> command) {
  const std::string mountPoint = shellQuoted(m_mountPoint.string());
  // A run that was killed may still hold the mount busy for a moment.
  atEnd("umount " + mountPoint + " 2>/dev/null || { sleep 1; umount " + mountPoint +
        " 2>/dev/null; } || umount -l " + mountPoint);
  if (auto mounted = run(command, m_work / "mount.log"); !mounted)
    return mounted;
  if (!isMounted(m_mountPoint))
    return std::unexpected("nothing is mounted at " + m_mountPoint.string());
  return {};
}

std::expected<void, std::string> MountedFileSystem::startSshfs() {
  const fs::path ssh = m_work / "ssh";
  m_backing = m_work / "served";
  fs::create_directories(ssh);
  fs::create_directories(m_backing);
  for (const char* key : {"host_key", "user_key"})
    if (auto made = run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", (ssh / key).string()},
                        m_work / "ssh-keygen.log");
        !made)
      return made;
  // sshd checks, before it reads its configuration, that the folder it
  // confines each connection to exists; the package's service makes it at
  // boot, and nothing else of the system is touched.
  std::error_code error;
  fs::create_directories("/run/sshd", error);
  fs::copy_file(ssh / "user_key.pub", ssh / "authorized_keys", error);

  const auto port = freeLoopbackPort();
  if (!port)
    return std::unexpected(port.error());
  const std::string config = (ssh / "sshd_config").string();
  std::ofstream(config) << "ListenAddress 127.0.0.1\n"
                        << "Port " << *port << "\n"
                        << "HostKey " << (ssh / "host_key").string() << "\n"
                        << "AuthorizedKeysFile " << (ssh / "authorized_keys").string() << "\n"
                        << "PidFile none\n"
                        << "UsePAM no\n"
                        << "StrictModes no\n"
                        << "PasswordAuthentication no\n"
                        << "KbdInteractiveAuthentication no\n"
                        << "PermitRootLogin prohibit-password\n"
                        << "Subsystem sftp internal-sftp\n"
                        << "LogLevel ERROR\n";
  std::ofstream(ssh / "known_hosts")
      << "[127.0.0.1]:" << *port << " " << readWhole(ssh / "host_key.pub");

  const fs::path sshdLog = m_work / "sshd.log";
  const pid_t sshd = spawn({"sshd", "-D", "-e", "-f", config}, sshdLog);
  if (sshd < 0)
    return std::unexpected("cannot start sshd");
  m_servers.push_back(sshd);
  atEnd("kill " + std::to_string(sshd) + " 2>/dev/null");
  const auto giveUp = std::chrono::steady_clock::now() + kMountTimeout;
  while (!acceptsConnections(*port)) {
    if (hasEnded(sshd)) {
      m_servers.pop_back();
      return std::unexpected("sshd ended: " + readWhole(sshdLog));
    }
    if (std::chrono::steady_clock::now() > giveUp)
      return std::unexpected("sshd does not listen: " + readWhole(sshdLog));
    std::this_thread::sleep_for(milliseconds(20));
  }

  const passwd* user = ::getpwuid(::geteuid());
  const std::string login = user != nullptr ? user->pw_name : "root";
  // No configuration of the machine's ssh takes part: its own file is
  // replaced by an empty one and every option is given here.
  return mountCommand(
      {"sshfs", login + "@127.0.0.1:" + m_backing.string(), m_mountPoint.string(), "-p",
       std::to_string(*port), "-F", "/dev/null", "-o",
       "IdentityFile=" + (ssh / "user_key").string() +
           ",IdentitiesOnly=yes,UserKnownHostsFile=" + (ssh / "known_hosts").string() +
           ",GlobalKnownHostsFile=/dev/null,StrictHostKeyChecking=yes,"
           "BatchMode=yes,ConnectTimeout=10"});
}

std::expected<void, std::string> MountedFileSystem::startRclone() {
  m_backing = m_work / "folder";
  fs::create_directories(m_backing);
  std::ofstream(m_work / "rclone.conf").flush();
  // Without a cache, each file goes to the folder as it is written and is
  // whole there when closed, and a rename is one rename in the folder: the
  // folder never holds a sidecar half old, half new. The cache modes upload
  // a file seconds after it was closed, writing it over the old one in place.
  const fs::path log = m_work / "rclone.log";
  const pid_t rclone =
      spawn({"rclone", "mount", m_backing.string(), m_mountPoint.string(), "--vfs-cache-mode",
             "off", "--config", (m_work / "rclone.conf").string(), "--cache-dir",
             (m_work / "rclone-cache").string()},
            log);
  if (rclone < 0)
    return std::unexpected("cannot start rclone");
  m_servers.push_back(rclone);
  atEnd("kill " + std::to_string(rclone) + " 2>/dev/null");
  // Unmounted first, so that rclone ends on its own with everything written.
  const std::string mountPoint = shellQuoted(m_mountPoint.string());
  atEnd("umount " + mountPoint + " 2>/dev/null || umount -l " + mountPoint);
  return waitUntilMounted(rclone, log.string());
}

std::expected<void, std::string> MountedFileSystem::waitUntilMounted(pid_t server,
                                                                     const std::string& logPath) {
  const auto giveUp = std::chrono::steady_clock::now() + kMountTimeout;
  while (!isMounted(m_mountPoint)) {
    if (hasEnded(server)) {
      std::erase(m_servers, server);
      return std::unexpected("the server ended: " + readWhole(logPath));
    }
    if (std::chrono::steady_clock::now() > giveUp)
      return std::unexpected("nothing mounted in time: " + readWhole(logPath));
    std::this_thread::sleep_for(milliseconds(20));
  }
  return {};
}

void MountedFileSystem::atEnd(const std::string& command) {
  const std::string line = command + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(m_watcherCommands, rest.data(), rest.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string MountedFileSystem::unmount() {
  if (m_unmounted)
    return {};
  m_unmounted = true;
  if (m_watcherCommands >= 0)
    ::close(m_watcherCommands);
  std::string left;
  if (m_watcherDone >= 0) {
    pollfd done{m_watcherDone, POLLIN, 0};
    const auto giveUp = std::chrono::steady_clock::now() + kUnmountTimeout;
    char byte = 0;
    for (;;) {
      const auto rest =
          std::chrono::duration_cast<milliseconds>(giveUp - std::chrono::steady_clock::now());
      if (rest.count() <= 0) {
        left += "the watcher did not finish; ";
        break;
      }
      if (::poll(&done, 1, static_cast<int>(rest.count())) > 0 &&
          ::read(m_watcherDone, &byte, 1) <= 0)
        break;
    }
    ::close(m_watcherDone);
  }
  for (const pid_t server : m_servers) {
    const auto giveUp = std::chrono::steady_clock::now() + seconds(10);
    while (!hasEnded(server)) {
      if (std::chrono::steady_clock::now() > giveUp) {
        left += "server " + std::to_string(server) + " still ran; ";
        ::kill(server, SIGKILL);
        waitForStatus(server);
        break;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
  }
  if (isMounted(m_mountPoint))
    left += m_mountPoint.string() + " is still mounted; ";
  if (!m_image.empty())
    for (const auto& device : loopDevicesOf(m_image))
      left += device + " still holds the image; ";
  return left;
}

} // namespace quillmere::testing_support

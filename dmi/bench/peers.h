// The processes and loops the dmi benchmark measures: a dmispd of its own, raw echo servers that
// answer a fixed-size request with a fixed-size reply (the sizes of one DmiGetAttribute), and
// client loops that count round trips for a given time. Client loops also run in processes of
// their own (the benchmark program started again in a child mode), for the many-client figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace dmibench {

// Where a peer listens: a Unix socket path, or a TCP port on 127.0.0.1.
struct Address {
    bool local = true;
    std::string path;
    std::uint16_t port = 0;
    std::string text() const;               // "unix:PATH" or "tcp:PORT"
    static Address parse(const std::string& text);
};

// A child process, stopped (SIGTERM) and reaped when the object goes.
class Child {
public:
    Child() = default;
    Child(pid_t pid, int out, int in) : pid_(pid), out_(out), in_(in) {}
    Child(Child&& o) noexcept;
    Child& operator=(Child&& o) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();
    bool valid() const { return pid_ > 0; }
    // One line of the child's standard output ("" when it ended).
    std::string readLine();
    // Writes a line to the child's standard input.
    bool writeLine(const std::string& line);
    // Waits for the child to end; its exit status.
    int wait();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
};

// Starts `program` with the arguments, its standard input and output on pipes.
Child spawn(const std::string& program, const std::vector<std::string>& args);

// The frame sizes of one DmiGetAttribute of the SP's product name (request and reply).
std::size_t requestBytes();
std::size_t replyBytes();

// Round trips per second of each loop, run for `seconds` after the loop is set up.
double dmiLoop(const Address& sp, double seconds);
double rawLoop(const Address& server, double seconds);

// Child modes of the benchmark program (argv after the mode word); each returns the exit status.
//   raw-server ADDRESS         listens, answers every connection on a thread of its own
//   dmi-client ADDRESS SECONDS one client loop: prints "ready", waits for "go", prints its rate
//   raw-client ADDRESS SECONDS the same for raw round trips
int childMain(const std::vector<std::string>& args);

// Rates of `clients` client processes run at once (each in its own process), summed.
double manyClients(const std::string& self, const std::string& mode, const Address& target, int clients,
                   double seconds);

}  // namespace dmibench

// Signals a tap driver obeys, handled on its Qt loop: a signal handler may
// do nothing but write a byte.
#pragma once

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace e2e {

class SignalsOnLoop {
public:
    // False when the pipe cannot be made. One listener per process.
    bool listen(std::initializer_list<int> obeyed, std::function<void(int)> handler)
    {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pipe_) != 0)
            return false;
        handler_ = std::move(handler);
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
            char byte = 0;
            if (read(pipe_[0], &byte, 1) == 1)
                handler_(byte);
        });
        for (int s : obeyed)
            std::signal(s, onSignal);
        return true;
    }

private:
    static void onSignal(int signal)
    {
        const char byte = static_cast<char>(signal);
        [[maybe_unused]] auto written = write(pipe_[1], &byte, 1);
    }

    static inline int pipe_[2] = {-1, -1};
    std::function<void(int)> handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace e2e

#pragma once
// The plugin's end of the channel for the catalogue fetch tests: takes what the host sends on a thread
// of its own, answers each catalogue request with the payloads the responder gives, in order, through
// `deliver` (as the channel's reader would hand them over), and hands every other message to `other`.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Plugins/Extension/CatalogPageBytes.h"

namespace vn::app::extension::testing {

class CataloguePeer {
public:
    // (request, its number from 0) -> payloads to deliver.
    using Responder = std::function<std::vector<Bytes>(const Request&, std::size_t)>;
    using Deliver = std::function<void(const Bytes& payload)>;
    using Other = std::function<void(const Bytes& message)>;

    CataloguePeer(std::uint8_t requestKind, Responder responder, Deliver deliver, Other other = {})
        : requestKind_(requestKind),
          responder_(std::move(responder)),
          deliver_(std::move(deliver)),
          other_(std::move(other)),
          thread_([this] { Run(); }) {}
    ~CataloguePeer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    CataloguePeer(const CataloguePeer&) = delete;
    CataloguePeer& operator=(const CataloguePeer&) = delete;

    std::function<bool(Bytes)> Sender() {
        return [this](Bytes message) {
            std::lock_guard lock(mutex_);
            inbox_.push_back(std::move(message));
            wake_.notify_all();
            return true;
        };
    }

    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (inbox_.empty()) {
                wake_.wait_for(lock, std::chrono::milliseconds(50));
                continue;
            }
            const Bytes message = std::move(inbox_.front());
            inbox_.pop_front();
            if (message.size() < 3) continue;
            lock.unlock();
            if (message[2] != requestKind_) {
                if (other_) other_(message);
            } else {
                const Request request = ReadRequest(message);
                std::size_t number = 0;
                {
                    std::lock_guard record(mutex_);
                    number = requests_.size();
                    requests_.push_back(request);
                }
                for (const Bytes& payload : responder_(request, number)) deliver_(payload);
            }
            lock.lock();
        }
    }

    const std::uint8_t requestKind_;
    const Responder responder_;
    const Deliver deliver_;
    const Other other_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Bytes> inbox_;
    std::vector<Request> requests_;
    bool stop_ = false;
    std::thread thread_;  // last: it reaches everything above
};

}  // namespace vn::app::extension::testing

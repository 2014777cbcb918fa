#include "store/ConcurrentMacroReader.h"

#include "core/JsonStreamedList.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillory {

namespace {

// Few enough that the threads share the end of the parse evenly, enough that handing over costs little.
constexpr std::size_t macrosPerBatch = 4;
// Batches that may wait before the parsing thread decodes the oldest itself: the trees held at once stay few.
constexpr std::size_t waitingBatchesAtMost = 16;
// Decoding a macro costs two to four times reading it: this many keep up with the parser, and more only take
// processors from it on a busy machine.
constexpr std::size_t decodingThreads = 4;

struct Batch {
    std::size_t first = 0;
    std::vector<json::OwnedElement> trees;
    std::vector<std::shared_ptr<Macro>> macros;
    bool decoded = false;
};

class Pipeline {
public:
    Pipeline(const ActionRegistry& registry, MacroContext context,
             const std::function<void(std::shared_ptr<Macro>)>& each)
        : registry_(registry), context_(context), each_(each) {}

    // The parsing thread, for each macro's tree.
    json::Result<void> add(json::OwnedElement tree) {
        if (failed_.load(std::memory_order_relaxed)) return std::unexpected(json::invalid("a macro did not decode"));
        open_.push_back(std::move(tree));
        if (open_.size() == macrosPerBatch) handOver();
        handReadyMacros();
        return {};
    }

    // The parsing thread, once the parse is over, whatever its outcome.
    void parseOver(bool failed) {
        if (failed) failed_ = true;
        if (!open_.empty()) handOver();
        std::lock_guard lock(mutex_);
        parseOver_ = true;
        over_ = true;
        batchWaiting_.notify_all();
    }

    // Any thread: decodes waiting batches until the parse is over and none is left.
    void decodeUntilDone() {
        for (;;) {
            Batch* batch = nullptr;
            // A thread put to sleep is woken late on a busy machine, and the parser then decodes alone: a thread
            // out of work first looks again for a while before it sleeps.
            for (int look = 0; look < looksBeforeSleeping; ++look) {
                // Read without the lock, which the parser would otherwise have to wait for.
                if (waitingCount_.load(std::memory_order_relaxed) > 0 || over_.load(std::memory_order_relaxed)) {
                    bool over = false;
                    batch = takeWaiting(over);
                    if (over) return;
                    if (batch != nullptr) break;
                }
                std::this_thread::yield();
            }
            if (batch == nullptr) {
                std::unique_lock lock(mutex_);
                ++idle_;
                batchWaiting_.wait(lock, [&] { return !waiting_.empty() || parseOver_; });
                --idle_;
                if (waiting_.empty()) return;
                batch = waiting_.front();
                waiting_.pop_front();
                --waitingCount_;
            }
            decode(*batch);
        }
    }

    // One thread at a time: hands `each` the macros decoded so far that come next in the stored order.
    void handReadyMacros() {
        for (;;) {
            Batch* batch = nullptr;
            {
                std::lock_guard lock(mutex_);
                if (nextHandedOut_ == batches_.size() || !batches_[nextHandedOut_]->decoded) return;
                batch = batches_[nextHandedOut_].get();
            }
            for (auto& macro : batch->macros) each_(std::move(macro));
            std::lock_guard lock(mutex_);
            batches_[nextHandedOut_++].reset();
        }
    }

    const std::optional<json::JsonError>& failure() const { return failure_; }

    // The parsing thread: a storage for the next tree, one given back when there is one.
    std::unique_ptr<json::ElementStorage> storageForNextTree() {
        if (spareStorages_.empty()) {
            std::lock_guard lock(mutex_);
            spareStorages_.swap(givenBackStorages_);
        }
        if (spareStorages_.empty()) return std::make_unique<json::ElementStorage>();
        auto storage = std::move(spareStorages_.back());
        spareStorages_.pop_back();
        return storage;
    }

private:
    static constexpr int looksBeforeSleeping = 50;

    Batch* takeWaiting(bool& over) {
        std::lock_guard lock(mutex_);
        if (waiting_.empty()) {
            over = parseOver_;
            return nullptr;
        }
        Batch* batch = waiting_.front();
        waiting_.pop_front();
        --waitingCount_;
        return batch;
    }

    void handOver() {
        auto batch = std::make_unique<Batch>();
        batch->first = handedOver_;
        handedOver_ += open_.size();
        batch->trees = std::move(open_);
        open_.clear();
        Batch* own = nullptr;
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(batch.get());
            batches_.push_back(std::move(batch));
            ++waitingCount_;
            if (waiting_.size() > waitingBatchesAtMost) {
                own = waiting_.front();
                waiting_.pop_front();
                --waitingCount_;
            }
            if (idle_ > 0) batchWaiting_.notify_one();
        }
        if (own != nullptr) decode(*own);
    }

    void decode(Batch& batch) {
        for (std::size_t i = 0; i < batch.trees.size() && !failed_.load(std::memory_order_relaxed); ++i) {
            auto macro = Macro::fromJson(batch.trees[i].value, registry_, context_);
            if (!macro) {
                std::lock_guard lock(mutex_);
                if (!failure_ || failedAt_ > batch.first + i) {
                    failure_ = macro.error().atIndex(batch.first + i).inKey("macros");
                    failedAt_ = batch.first + i;
                }
                failed_ = true;
                break;
            }
            batch.macros.push_back(std::move(*macro));
        }
        // The trees go here, and their storages back to the parser for the trees to come.
        std::vector<std::unique_ptr<json::ElementStorage>> storages;
        for (auto& tree : batch.trees) storages.push_back(std::move(tree.storage));
        std::vector<json::OwnedElement>().swap(batch.trees);
        for (auto& storage : storages) storage->reset();
        std::lock_guard lock(mutex_);
        batch.decoded = true;
        for (auto& storage : storages) givenBackStorages_.push_back(std::move(storage));
    }

    const ActionRegistry& registry_;
    MacroContext context_;
    const std::function<void(std::shared_ptr<Macro>)>& each_;
    // The parsing thread's own: the batch being filled and how many trees it handed over.
    std::vector<json::OwnedElement> open_;
    std::size_t handedOver_ = 0;
    std::vector<std::unique_ptr<json::ElementStorage>> spareStorages_;

    std::mutex mutex_;
    std::condition_variable batchWaiting_;
    std::vector<std::unique_ptr<Batch>> batches_;
    std::deque<Batch*> waiting_;
    std::vector<std::unique_ptr<json::ElementStorage>> givenBackStorages_;
    std::size_t nextHandedOut_ = 0;
    std::size_t idle_ = 0;
    bool parseOver_ = false;
    // What the lock guards, for threads that look often.
    std::atomic<std::size_t> waitingCount_{0};
    std::atomic<bool> over_{false};
    std::atomic<bool> failed_{false};
    std::optional<json::JsonError> failure_;
    std::size_t failedAt_ = 0;
};

} // namespace

json::Result<json::Value> ConcurrentMacroReader::read(std::string_view text,
                                                      const std::function<void(std::shared_ptr<Macro>)>& each) const {
    Pipeline pipeline(registry_, context_, each);
    std::atomic<bool> parserTaken{false};
    json::Result<json::Value> rest;
    // Whichever task starts first parses, so that the parse never waits for a thread that is not there; the others
    // decode, and so does the parser once it is done.
    const auto task = [&](std::size_t) {
        if (!parserTaken.exchange(true)) {
            rest = json::parseStreamingList(
                text, "macros", [&](json::OwnedElement tree) { return pipeline.add(std::move(tree)); },
                [&] { return pipeline.storageForNextTree(); });
            pipeline.parseOver(!rest);
        }
        pipeline.decodeUntilDone();
    };
    if (dispatcher_ != nullptr)
        dispatcher_->concurrentPerform(
            1 + std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, decodingThreads), task);
    else
        task(0);
    pipeline.handReadyMacros();
    if (const auto& failure = pipeline.failure()) return std::unexpected(*failure);
    return rest;
}

} // namespace quillory

#include "platform/sim/SimFileSystem.h"

#include "platform/FileWatcher.h"

#include <algorithm>
#include <random>

namespace quillory::sim {

using platform::Bytes;
using platform::FileEvent;
using platform::FileMode;
using platform::IoError;
using platform::Path;

struct SimFileSystem::Listeners {
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<ChangeListener>> byId;
    std::uint64_t nextId = 1;
};

namespace {

bool inside(const Path& path, const Path& root) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == path.end() || *p != *r) return false;
    return true;
}

} // namespace

SimFileSystem::SimFileSystem(const Clock& clock, platform::KnownFolders folders)
    : clock_(clock), folders_(std::move(folders)), listeners_(std::make_shared<Listeners>()) {
    nodes_[Path("/")] = Node{.directory = true, .modified = clock_.wallNow()};
    for (auto folder : {platform::KnownFolder::home, platform::KnownFolder::documents, platform::KnownFolder::desktop})
        for (Path prefix; const auto& part : normal(folders_.at(folder))) {
            prefix /= part;
            nodes_.try_emplace(prefix, Node{.directory = true, .modified = clock_.wallNow()});
        }
}

SimFileSystem::~SimFileSystem() = default;

platform::KnownFolders SimFileSystem::defaultFolders() { return platform::KnownFolders::underHome("/sim/home/user"); }

Path SimFileSystem::normal(const Path& path) {
    auto n = path.lexically_normal();
    if (!n.has_filename() && n != n.root_path()) n = n.parent_path();
    return n;
}

Path SimFileSystem::knownFolder(platform::KnownFolder folder) const { return folders_.at(folder); }

std::optional<SimFileSystem::Fault> SimFileSystem::takeFault(FileOp op, const Path& a, const Path& b) const {
    auto it = std::ranges::find_if(faults_, [&](const Fault& f) {
        bool anyWrite = f.kind == Fault::shortWrite && (op == FileOp::write || op == FileOp::writeAtomically);
        return (f.op == op || anyWrite) && (f.path == a || (!b.empty() && f.path == b));
    });
    if (it == faults_.end()) return std::nullopt;
    auto fault = *it;
    faults_.erase(it);
    return fault;
}

std::optional<IoError> SimFileSystem::checkParent(const Path& path) const {
    auto parent = nodes_.find(path.parent_path());
    if (parent == nodes_.end()) return IoError::notFound;
    if (!parent->second.directory) return IoError::notADirectory;
    return std::nullopt;
}

void SimFileSystem::store(const Path& path, Bytes bytes, FileMode mode) {
    auto& node = nodes_[path];
    node.directory = false;
    node.bytes = std::move(bytes);
    node.modified = clock_.wallNow();
    node.mode = mode;
}

void SimFileSystem::record(Path path, std::uint32_t events) {
    changes_.push_back({path, events});
    undelivered_.push_back({std::move(path), events});
}

void SimFileSystem::deliver() {
    std::vector<FileChange> pending;
    {
        std::lock_guard lock(mutex_);
        pending.swap(undelivered_);
    }
    if (pending.empty()) return;
    std::vector<std::shared_ptr<ChangeListener>> listeners;
    {
        std::lock_guard lock(listeners_->mutex);
        for (auto& [id, fn] : listeners_->byId) listeners.push_back(fn);
    }
    for (const auto& change : pending)
        for (const auto& fn : listeners) (*fn)(change);
}

std::vector<Path> SimFileSystem::subtree(const Path& root) const {
    std::vector<Path> paths;
    for (auto it = nodes_.lower_bound(root); it != nodes_.end() && inside(it->first, root); ++it)
        paths.push_back(it->first);
    return paths;
}

std::expected<Bytes, IoError> SimFileSystem::read(const Path& raw, std::size_t limit) const {
    auto path = normal(raw);
    std::lock_guard lock(mutex_);
    if (auto fault = takeFault(FileOp::read, path)) return std::unexpected(fault->code);
    auto it = nodes_.find(path);
    if (it == nodes_.end()) return std::unexpected(IoError::notFound);
    if (it->second.directory) return std::unexpected(IoError::isADirectory);
    if (it->second.bytes.size() > limit) return std::unexpected(IoError::tooLarge);
    return it->second.bytes;
}

std::expected<void, IoError> SimFileSystem::write(const Path& raw, std::span<const std::uint8_t> bytes, FileMode mode) {
    auto path = normal(raw);
    std::expected<void, IoError> result;
    {
        std::lock_guard lock(mutex_);
        auto fault = takeFault(FileOp::write, path);
        auto existing = nodes_.find(path);
        if (fault && fault->kind == Fault::error) result = std::unexpected(fault->code);
        else if (auto bad = checkParent(path)) result = std::unexpected(*bad);
        else if (existing != nodes_.end() && existing->second.directory) result = std::unexpected(IoError::isADirectory);
        else {
            // An existing file keeps its mode unless it has to become private, as on disk.
            auto kept = existing != nodes_.end() && mode == FileMode::standard ? existing->second.mode : mode;
            auto n = fault && fault->kind == Fault::shortWrite ? std::min(fault->kept, bytes.size()) : bytes.size();
            store(path, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)), kept);
            record(path, FileEvent::written);
            if (n < bytes.size()) result = std::unexpected(IoError::noSpace);
        }
    }
    deliver();
    return result;
}

std::expected<void, IoError> SimFileSystem::atomicWrite(const Path& path, std::span<const std::uint8_t> bytes,
                                                        FileMode mode, bool faultsApply) {
    auto fault = faultsApply ? takeFault(FileOp::writeAtomically, path) : std::nullopt;
    if (fault && fault->kind == Fault::error) return std::unexpected(fault->code);
    if (auto bad = checkParent(path)) return std::unexpected(*bad);
    if (auto it = nodes_.find(path); it != nodes_.end() && it->second.directory)
        return std::unexpected(IoError::isADirectory);

    auto temporary = path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(++temporaries_));
    auto n = fault && fault->kind == Fault::shortWrite ? std::min(fault->kept, bytes.size()) : bytes.size();
    store(temporary, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)), FileMode::ownerOnly);
    record(temporary, FileEvent::written);

    auto discard = [&](IoError error) -> std::unexpected<IoError> {
        nodes_.erase(temporary);
        record(temporary, FileEvent::deleted);
        return std::unexpected(error);
    };
    if (n < bytes.size()) return discard(IoError::noSpace);
    if (fault && fault->kind == Fault::crash) return std::unexpected(IoError::ioFailure);
    if (fault && fault->kind == Fault::failRename) return discard(fault->code);

    auto node = std::move(nodes_[temporary]);
    nodes_.erase(temporary);
    node.mode = mode;
    nodes_[path] = std::move(node);
    record(temporary, FileEvent::renamed);
    record(path, FileEvent::written | FileEvent::link);
    return {};
}

std::expected<void, IoError> SimFileSystem::writeAtomically(const Path& raw, std::span<const std::uint8_t> bytes,
                                                            FileMode mode) {
    std::expected<void, IoError> result;
    {
        std::lock_guard lock(mutex_);
        result = atomicWrite(normal(raw), bytes, mode, true);
    }
    deliver();
    return result;
}

std::expected<void, IoError> SimFileSystem::createDirectories(const Path& raw) {
    auto path = normal(raw);
    std::lock_guard lock(mutex_);
    if (auto fault = takeFault(FileOp::createDirectories, path)) return std::unexpected(fault->code);
    Path prefix;
    for (const auto& part : path) {
        prefix /= part;
        auto [it, created] = nodes_.try_emplace(prefix, Node{.directory = true, .modified = clock_.wallNow(),
                                                             .mode = FileMode::ownerOnly});
        if (!created && !it->second.directory) return std::unexpected(IoError::notADirectory);
    }
    return {};
}

std::expected<void, IoError> SimFileSystem::remove(const Path& raw) {
    auto path = normal(raw);
    std::expected<void, IoError> result;
    {
        std::lock_guard lock(mutex_);
        auto it = nodes_.find(path);
        if (auto fault = takeFault(FileOp::remove, path)) result = std::unexpected(fault->code);
        else if (it == nodes_.end()) result = std::unexpected(IoError::notFound);
        else if (it->second.directory && subtree(path).size() > 1) result = std::unexpected(IoError::notEmpty);
        else if (path == path.root_path()) result = std::unexpected(IoError::permissionDenied);
        else {
            nodes_.erase(it);
            record(path, FileEvent::deleted);
        }
    }
    deliver();
    return result;
}

std::expected<void, IoError> SimFileSystem::removeAll(const Path& raw) {
    auto path = normal(raw);
    std::expected<void, IoError> result;
    {
        std::lock_guard lock(mutex_);
        if (auto fault = takeFault(FileOp::removeAll, path)) result = std::unexpected(fault->code);
        else if (path == path.root_path()) result = std::unexpected(IoError::permissionDenied);
        else {
            auto doomed = subtree(path);
            // Deepest first, as a recursive removal on disk goes.
            for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
                nodes_.erase(*it);
                record(*it, FileEvent::deleted);
            }
        }
    }
    deliver();
    return result;
}

std::expected<void, IoError> SimFileSystem::copy(const Path& rawFrom, const Path& rawTo) {
    auto from = normal(rawFrom), to = normal(rawTo);
    std::expected<void, IoError> result;
    {
        std::lock_guard lock(mutex_);
        if (auto fault = takeFault(FileOp::copy, from, to)) result = std::unexpected(fault->code);
        else if (!nodes_.contains(from)) result = std::unexpected(IoError::notFound);
        else if (nodes_.contains(to)) result = std::unexpected(IoError::alreadyExists);
        else if (auto bad = checkParent(to)) result = std::unexpected(*bad);
        else if (inside(to, from)) result = std::unexpected(IoError::invalidArgument);
        else
            for (const auto& source : subtree(from)) {
                auto target = to / source.lexically_relative(from);
                auto node = nodes_.at(source);
                node.modified = clock_.wallNow();
                bool file = !node.directory;
                nodes_[normal(target)] = std::move(node);
                if (file) record(normal(target), FileEvent::written);
            }
    }
    deliver();
    return result;
}

std::expected<void, IoError> SimFileSystem::move(const Path& rawFrom, const Path& rawTo) {
    auto from = normal(rawFrom), to = normal(rawTo);
    std::expected<void, IoError> result;
    {
        std::lock_guard lock(mutex_);
        auto source = nodes_.find(from);
        auto target = nodes_.find(to);
        if (auto fault = takeFault(FileOp::move, from, to)) result = std::unexpected(fault->code);
        else if (source == nodes_.end()) result = std::unexpected(IoError::notFound);
        else if (auto bad = checkParent(to)) result = std::unexpected(*bad);
        else if (from == to) result = {};
        else if (inside(to, from)) result = std::unexpected(IoError::invalidArgument);
        else if (target != nodes_.end() && target->second.directory && !source->second.directory)
            result = std::unexpected(IoError::isADirectory);
        else if (target != nodes_.end() && !target->second.directory && source->second.directory)
            result = std::unexpected(IoError::notADirectory);
        else if (target != nodes_.end() && target->second.directory && subtree(to).size() > 1)
            result = std::unexpected(IoError::notEmpty);
        else {
            auto moving = subtree(from);
            std::vector<std::pair<Path, Node>> taken;
            for (const auto& p : moving) {
                taken.emplace_back(normal(to / p.lexically_relative(from)), std::move(nodes_.at(p)));
                nodes_.erase(p);
            }
            nodes_.erase(to);
            for (auto& [p, node] : taken) nodes_[p] = std::move(node);
            record(from, FileEvent::renamed);
            record(to, FileEvent::written | FileEvent::link);
        }
    }
    deliver();
    return result;
}

bool SimFileSystem::exists(const Path& path) const {
    std::lock_guard lock(mutex_);
    return nodes_.contains(normal(path));
}

bool SimFileSystem::isDirectory(const Path& path) const {
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(normal(path));
    return it != nodes_.end() && it->second.directory;
}

std::optional<platform::SystemTime> SimFileSystem::modificationTime(const Path& path) const {
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(normal(path));
    if (it == nodes_.end()) return std::nullopt;
    return it->second.modified;
}

std::expected<std::vector<std::string>, IoError> SimFileSystem::list(const Path& raw) const {
    auto path = normal(raw);
    std::lock_guard lock(mutex_);
    if (auto fault = takeFault(FileOp::list, path)) return std::unexpected(fault->code);
    auto it = nodes_.find(path);
    if (it == nodes_.end()) return std::unexpected(IoError::notFound);
    if (!it->second.directory) return std::unexpected(IoError::notADirectory);
    std::vector<std::string> names;
    for (const auto& p : subtree(path))
        if (p != path && p.parent_path() == path) names.push_back(p.filename().string());
    if (shuffleSeed_) {
        std::mt19937_64 generator(*shuffleSeed_ + listings_++);
        std::ranges::shuffle(names, generator);
    }
    return names;
}

std::expected<platform::FolderLock, IoError> SimFileSystem::lockFolder(const Path& raw) {
    auto path = normal(raw);
    {
        std::lock_guard lock(mutex_);
        auto it = nodes_.find(path);
        if (it == nodes_.end()) return std::unexpected(IoError::notFound);
        if (!it->second.directory) return std::unexpected(IoError::notADirectory);
    }
    std::lock_guard guard(locks_->mutex);
    if (!locks_->held.insert(path).second) return std::unexpected(IoError::locked);
    return platform::FolderLock([locks = locks_, path] {
        std::lock_guard released(locks->mutex);
        locks->held.erase(path);
    });
}

void SimFileSystem::seedFile(const Path& path, std::string_view text) {
    seedFile(path, Bytes(text.begin(), text.end()));
}

void SimFileSystem::seedFile(const Path& raw, Bytes bytes) {
    auto path = normal(raw);
    std::lock_guard lock(mutex_);
    Path prefix;
    for (const auto& part : path.parent_path()) {
        prefix /= part;
        nodes_.try_emplace(prefix, Node{.directory = true, .modified = clock_.wallNow()});
    }
    store(path, std::move(bytes), FileMode::standard);
}

std::optional<FileMode> SimFileSystem::modeOf(const Path& path) const {
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(normal(path));
    if (it == nodes_.end()) return std::nullopt;
    return it->second.mode;
}

void SimFileSystem::failNext(FileOp op, const Path& path, IoError error) {
    std::lock_guard lock(mutex_);
    faults_.push_back({op, normal(path), Fault::error, error, 0});
}

void SimFileSystem::shortWriteNext(const Path& path, std::size_t kept) {
    std::lock_guard lock(mutex_);
    faults_.push_back({FileOp::write, normal(path), Fault::shortWrite, IoError::noSpace, kept});
}

void SimFileSystem::failRenameNext(const Path& path, IoError error) {
    std::lock_guard lock(mutex_);
    faults_.push_back({FileOp::writeAtomically, normal(path), Fault::failRename, error, 0});
}

void SimFileSystem::crashDuringWriteNext(const Path& path) {
    std::lock_guard lock(mutex_);
    faults_.push_back({FileOp::writeAtomically, normal(path), Fault::crash, IoError::ioFailure, 0});
}

void SimFileSystem::shuffleListings(std::uint64_t seed) {
    std::lock_guard lock(mutex_);
    shuffleSeed_ = seed;
}

void SimFileSystem::touchFromOutside(const Path& raw, Bytes bytes) {
    auto path = normal(raw);
    {
        std::lock_guard lock(mutex_);
        auto existing = nodes_.find(path);
        auto mode = existing != nodes_.end() ? existing->second.mode : FileMode::standard;
        if (!checkParent(path)) {
            store(path, std::move(bytes), mode);
            record(path, FileEvent::written);
        }
    }
    deliver();
}

void SimFileSystem::replaceFromOutside(const Path& raw, Bytes bytes) {
    {
        std::lock_guard lock(mutex_);
        (void)atomicWrite(normal(raw), bytes, FileMode::standard, false);
    }
    deliver();
}

std::vector<FileChange> SimFileSystem::changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

Subscription SimFileSystem::onChange(ChangeListener listener) {
    std::lock_guard lock(listeners_->mutex);
    auto id = listeners_->nextId++;
    listeners_->byId[id] = std::make_shared<ChangeListener>(std::move(listener));
    return Subscription([weak = std::weak_ptr<Listeners>(listeners_), id] {
        if (auto listeners = weak.lock()) {
            std::lock_guard inner(listeners->mutex);
            listeners->byId.erase(id);
        }
    });
}

} // namespace quillory::sim

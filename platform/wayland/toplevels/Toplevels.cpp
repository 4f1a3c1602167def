// The window list's state, changed only by what the compositor reports.
#include "platform/wayland/toplevels/Toplevels.h"

#include "platform/xdg/ForeignText.h"

#include <QString>

#include <algorithm>
#include <tuple>

namespace platform::wayland {

// Keeps two copies of each window: the setters write to pending, and done copies pending over
// shown, which is what the lookups and listings give out. records_ is keyed by the compositor's
// handle, and byId_ leads from our own id back to that handle, so add, closed and clear change
// both together. A setter, done or closed for a handle not in records_ does nothing. Each reported
// change raises the generation and then emits the signal.
std::string Toplevels::plainText(std::string_view bytes)
{
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // A NUL ends the text the protocol carries; what follows one is not text.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text.truncate(nul);
    return xdg::cappedText(std::move(text));
}

std::uint32_t Toplevels::add(Handle handle)
{
    // Ids are never reused, so a stale id never reaches a newer window; 0 is
    // never one.
    if (nextId_ == 0)
        nextId_ = 1;
    const std::uint32_t id = nextId_++;
    // A handle added again gets a new id; the old id must leave byId_, or it would lead to the new
    // window's record.
    if (auto old = records_.find(handle); old != records_.end())
        byId_.erase(old->second.shown.id);
    Record record;
    record.shown.id = id;
    // Both copies carry the id, because done() overwrites shown as a whole.
    record.pending.id = id;
    record.order = nextOrder_++;
    records_[handle] = std::move(record);
    byId_[id] = handle;
    return id;
}

Toplevels::Record* Toplevels::find(Handle handle)
{
    auto it = records_.find(handle);
    return it == records_.end() ? nullptr : &it->second;
}

void Toplevels::setTitle(Handle handle, std::string_view bytes)
{
    if (Record* r = find(handle))
        r->pending.title = plainText(bytes);
}

void Toplevels::setAppId(Handle handle, std::string_view bytes)
{
    if (Record* r = find(handle))
        r->pending.appId = plainText(bytes);
}

void Toplevels::setStates(Handle handle, std::span<const std::uint32_t> states)
{
    Record* r = find(handle);
    if (!r)
        return;
    auto has = [&](std::uint32_t s) { return std::find(states.begin(), states.end(), s) != states.end(); };
    // The list replaces the earlier one: a state it doesn't name becomes false.
    r->pending.minimized = has(toplevelstate::minimized);
    r->pending.maximized = has(toplevelstate::maximized);
    r->pending.fullscreen = has(toplevelstate::fullscreen);
    r->pending.activated = has(toplevelstate::activated);
}

void Toplevels::enterOutput(Handle handle, std::uint32_t output)
{
    Record* r = find(handle);
    if (r && std::find(r->pending.outputs.begin(), r->pending.outputs.end(), output) == r->pending.outputs.end())
        r->pending.outputs.push_back(output);
}

void Toplevels::leaveOutput(Handle handle, std::uint32_t output)
{
    if (Record* r = find(handle))
        std::erase(r->pending.outputs, output);
}

void Toplevels::done(Handle handle)
{
    Record* r = find(handle);
    if (!r)
        return;
    // Each time a toplevel becomes the activated one is a use.
    const bool newlyActivated = r->pending.activated && !r->shown.activated;
    // With uses_ at 4, a window that becomes activated gets 5 and keeps 5 through later done
    // events while it stays activated; the next window activated gets 6.
    const std::uint64_t lastUsed = newlyActivated ? ++uses_ : r->shown.lastUsed;
    // pending is not reset, so a done after a mere title change keeps all the other fields. Its
    // complete flag stays false, which is why shown's is set after the copy.
    r->shown = r->pending;
    r->shown.lastUsed = lastUsed;
    r->shown.complete = true;
    r->pending.lastUsed = lastUsed;
    noteChange();
}

void Toplevels::closed(Handle handle)
{
    auto it = records_.find(handle);
    if (it == records_.end())
        return;
    // The id is read from the record, so this comes before the record is erased.
    byId_.erase(it->second.shown.id);
    records_.erase(it);
    noteChange();
}

void Toplevels::clear()
{
    // Clearing an empty list is no change and tells nobody.
    if (records_.empty())
        return;
    records_.clear();
    byId_.clear();
    noteChange();
}

// Qt's keyword macro would rewrite the signal's member name.
#pragma push_macro("emit")
#undef emit
void Toplevels::noteChange()
{
    // Raised before the signal, so a listener that asks for the generation sees the new one.
    ++generation_;
    changed.emit();
}
#pragma pop_macro("emit")

const Toplevel* Toplevels::byId(std::uint32_t id) const
{
    auto h = byId_.find(id);
    if (h == byId_.end())
        return nullptr;
    auto it = records_.find(h->second);
    // Also finds a window still waiting for its first done; its text is then empty and complete is
    // false.
    return it == records_.end() ? nullptr : &it->second.shown;
}

Toplevels::Handle Toplevels::handleOf(std::uint32_t id) const
{
    auto h = byId_.find(id);
    return h == byId_.end() ? nullptr : h->second;
}

std::vector<Toplevels::Handle> Toplevels::handles() const
{
    std::vector<Handle> out;
    out.reserve(records_.size());
    for (const auto& [handle, r] : records_)
        out.push_back(handle);
    return out;
}

std::optional<std::uint32_t> Toplevels::activated() const
{
    std::optional<std::uint32_t> found;
    for (const auto& [handle, r] : records_) {
        if (!r.shown.complete || !r.shown.activated)
            continue;
        // A second activated window makes the answer ambiguous, so none is given.
        if (found)
            return std::nullopt;
        found = r.shown.id;
    }
    return found;
}

std::vector<const Toplevel*> Toplevels::byUse(const std::function<int(const Toplevel&)>& rank) const
{
    struct Key {
        const Toplevel* toplevel;
        std::uint64_t lastUsed;
        int rank;
        std::uint64_t order;
    };
    std::vector<Key> keys;
    keys.reserve(records_.size());
    for (const auto& [handle, r] : records_) {
        // rank is called only for windows never used; the others get 0, as their lastUsed values
        // already differ.
        if (r.shown.complete)
            keys.push_back({&r.shown, r.shown.lastUsed, r.shown.lastUsed ? 0 : rank(r.shown), r.order});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        // Later use first; never used: by rank, then the older first.
        return std::tuple(b.lastUsed, a.rank, a.order) < std::tuple(a.lastUsed, b.rank, b.order);
    });
    // The pointers lead into records_: they hold until that window is closed or the list cleared,
    // and a later done changes what they show.
    std::vector<const Toplevel*> out;
    out.reserve(keys.size());
    for (const Key& k : keys)
        out.push_back(k.toplevel);
    return out;
}

} // namespace platform::wayland

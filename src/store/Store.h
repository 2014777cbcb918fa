#pragma once

#include "actions/FixtureCounter.h"
#include "core/Published.h"
#include "core/Subject.h"
#include "input/KeyboardShortcutAction.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "store/PersistedData.h"
#include "store/StoreFile.h"
#include "store/UserSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class UndoManager;

// The one owner of the application's state: the macros, the selection, the recording flag, the fixture
// numbers and the tip under the selected macro. Every change is saved through the store file; an outside
// change of that file, or a move to another folder, replaces the collection. Main thread only.
class Store final : public ObservableObject,
                    public MacroSaver,
                    public FixtureCounter,
                    public StoreSettingsHost {
public:
    struct Services {
        StoreFile::Services file;
        UndoManager& undoManager;
        // The command bus; the main window receives on a later turn of the main queue.
        Subject<KeyboardShortcutAction>& commands;
        // Draws the next tip, advancing "nextTipIndex".
        std::function<std::string()> nextTip;
        // Registers or unregisters the login-item launcher.
        std::function<void(bool)> setLoginItemEnabled = {};
        // False for a command that reads the stored macros itself: the collection then stays empty, and only
        // `readStoredMacros`, `reload` and the store file may be used, until `reload`.
        bool loadsAtOnce = true;
    };

    // Loads the store file (migrating it when needed) and starts watching it, unless told not to load.
    explicit Store(Services services);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Published<bool> isRecording{*this, false};
    Published<std::vector<std::shared_ptr<Macro>>> macros{*this};
    Published<FixtureIDMap> actionIDToLastFixtureIDMap{*this};
    Published<std::optional<Uuid>> lastRecordedMacroID{*this};

    // Step ids whose steps the editor should open; the Store neither sends nor receives on it.
    Subject<Uuid> editActionSubject;

    // May be out of range until `selectedMacro` repairs it.
    std::int64_t selectedMacroIndex() const { return selectedMacroIndex_.get(); }
    Publisher<std::int64_t> selectedMacroIndexPublisher() const { return selectedMacroIndex_.publisher(); }
    // Stores the index, closes an open undo group, empties the undo history and draws a new tip, even when
    // the value is unchanged.
    void setSelectedMacroIndex(std::int64_t index);

    void reload();
    // False until the store file is loaded, when the store was made without loading it.
    bool loaded() const { return loaded_; }
    // Before the store is loaded: `StoreFile::readStoredMacros`, with the fixture numbers of each reading kept
    // meanwhile, since a step's title may show the next one. `begin` runs before each reading.
    bool readStoredMacros(const std::function<void()>& begin, const std::function<void(const Macro&)>& each);
    std::shared_ptr<Macro> selectedMacro();
    std::shared_ptr<Macro> lastRecordedMacro() const;
    std::string currentTip();

    // One background write of the whole collection per call.
    void save() override;
    std::string nextUntitledMacroName() const;
    void addMacro(std::optional<std::string> name = std::nullopt);
    void duplicateMacro(const Uuid& id);
    void addMacros(std::vector<std::shared_ptr<Macro>> added);
    void deleteMacro(const Uuid& id);
    // The undo of deleteMacro; an index past the end appends.
    void insertMacro(std::shared_ptr<Macro> macro, std::int64_t index, const Uuid& previouslySelectedID);
    // Depth-first: every macro `macro` runs through run-another-macro steps, directly or indirectly.
    std::vector<std::shared_ptr<Macro>> referencedMacros(const Macro& macro,
                                                         const std::vector<std::shared_ptr<Macro>>& excluding) const;

    // FixtureCounter
    std::int64_t nextFixtureID(const Uuid& actionID) const override;
    void recordFixtureID(const Uuid& actionID, std::int64_t fixtureID) override;

    UserSettings& settings() { return services_.file.settings; }
    StoreFile& storeFile() { return storeFile_; }
    // Moves the store to `folder` (unless one is there already), switches to it and reloads.
    bool changeStoreLocation(const platform::Path& folder);

    // StoreSettingsHost
    void announceSettingsChange() override { objectWillChange.send(); }
    std::vector<SystemTime> runLogStartDates() const override;
    void setLoginItemEnabled(bool enabled) override;
    void reloadFromStoreFile() override { reload(); }

private:
    std::shared_ptr<Macro> makeMacro(std::string name);
    void replaceCollection(PersistedData document);
    MacroContext macroContext();

    Services services_;
    StoreFile storeFile_;
    Published<std::int64_t> selectedMacroIndex_{*this, 0};
    std::optional<std::string> currentTip_;
    bool loaded_ = false;
};

// Whether a macro's id is `id`; every lookup by id takes the first macro in list order that matches.
bool macroIDMatches(const Macro& macro, const Uuid& id);

} // namespace quillory

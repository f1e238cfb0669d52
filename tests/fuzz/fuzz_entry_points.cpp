// The add-in's own entry points in any order: xlAutoRegister with any name, xlAddInManagerInfo with
// any action, opening and closing, the alerts, xlAutoFree with nothing outstanding and the window
// procedures, with Excel refusing calls and global memory running out in between. After every step
// nothing is left lent or allocated, and each answer is the one its inputs call for.
#include <cctype>
#include <cstring>

#include "platform/host_os.h"
#include "tests/fuzz/fuzz_checks.h"

// Reads the input as a small program: one operation byte per step, then whatever bytes that
// operation takes, for up to sixteen steps against one host. Register, Manager and Lifecycle work
// out the right answer from the arguments and the host's state, make the call and stop at the
// first difference; CheckNothingLeft then compares the leftovers with those before the step.
// Menus, registrations and armed faults carry over from step to step, and Session remembers the
// faults so that later checks do not demand what a refusal may have prevented.
extern "C" int XLAPI Excel4v(int function, XLOPER* result, int count, XLOPER** arguments);

namespace {

// The position is what an input stores: TakeName takes a byte modulo 13 and the seeds name rows by
// number, so reordering the table changes what saved inputs mean.
const char* const PROCEDURES[] = {
    "RegMovAvg",   "WeightMovAvg", "ExpMovAvg",   "RelStrIndex", "PercRange",   "StandardDeviation", "Momentum",
    "Oscillator",  "Correlation",  "Ratio",       "OnBalVolume", "LanesStochs", "KelvaroAbout",
};
constexpr int PROCEDURE_COUNT = sizeof(PROCEDURES) / sizeof(PROCEDURES[0]);
constexpr int REGISTERED_TEXTS = 8;  // the module name and the row's seven texts

// The values are part of the input format (a byte modulo OPERATIONS, so 12 reads as OP_REGISTER
// again), and the seed writer keeps its own copy of the numbering.
enum Operation : uint8_t {
    OP_REGISTER,
    OP_MANAGER,
    OP_OPEN,
    OP_CLOSE,
    OP_ADD,
    OP_REMOVE,
    OP_ABOUT,
    OP_FAIL_NEXT_CALL,
    OP_FAIL_COERCION,
    OP_FAIL_GLOBAL_ALLOC,
    OP_AUTO_FREE,
    OP_WINDOW,
    OPERATIONS,
};
// Caps a long input; the bytes after the sixteenth step are left unread.
constexpr int MAX_OPERATIONS = 16;

// xlCoerce is absent because a coercion fault takes another road, through Session and
// host::FailCoercion. Seeds pick entries by position.
const int REFUSABLE[] = {xlGetName, xlfGetBar, xlfRegister, xlfAddMenu, xlfDeleteMenu, xlfSetName, xlcAlert};

// What the input has done to the host so far that can make a step fall short.
struct Session {
    // Not cleared within an input: an armed fault may strike several steps later, so from then on
    // the alert and menu-presence checks are dropped.
    bool refused = false;  // a call or an allocation was made to fail at some point
    // Zero means none is waiting. The code is held here rather than armed at once because Manager
    // makes a coercion of its own, which would use the fault up before the add-in asks.
    int pendingCoercionCode = 0;
};

// Folds ASCII letters alone, whatever the locale; other bytes must match exactly.
std::string Folded(const std::string& text) {
    std::string folded = text;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// Gives the table row the add-in should find, or -1 when it should answer #VALUE!. Case does not
// count but length does: "regmovavg" gives 0, "RegMo" gives -1.
int MatchingRow(const fuzz::Argument& name) {
    if (name.null || name.value.type != xltypeStr) return -1;  // ownership flags are not looked at
    for (int row = 0; row < PROCEDURE_COUNT; ++row) {
        if (Folded(name.value.str) == Folded(PROCEDURES[row])) return row;
    }
    return -1;
}

// The first byte modulo 4 chooses the road: 0 a table name with letters flipped in case, 1 a table
// name cut or lengthened, 2 an argument of any kind, 3 free text.
fuzz::Argument TakeName(fuzz::ByteReader& bytes) {
    fuzz::Argument name;
    const uint8_t mode = fuzz::TakeByte(bytes) % 4;
    if (mode == 2) return fuzz::TakeArgument(bytes, 0, 0);
    if (mode == 3) {
        name.value = host::Str(fuzz::TakeText(bytes));
        return name;
    }
    std::string text = PROCEDURES[fuzz::TakeByte(bytes) % PROCEDURE_COUNT];
    if (mode == 0) {
        const uint32_t flips = fuzz::TakeU32(bytes);
        for (size_t i = 0; i < text.size(); ++i) {
            // Bit i flips letter i. The longest name has 17 letters, so the modulo merely keeps
            // the shift below 32.
            if (flips & (1u << (i % 32))) {
                // The character functions need a value that fits an unsigned char; a negative char
                // would be undefined behaviour.
                unsigned char c = static_cast<unsigned char>(text[i]);
                text[i] = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
            }
        }
    } else {
        const uint8_t cut = fuzz::TakeByte(bytes);
        // The remainder is below the length, so this always shortens: 5 turns "RegMovAvg" into
        // "RegMo", and 9 leaves nothing.
        if (cut < 128) text.resize(cut % text.size());
        else text.push_back(static_cast<char>(fuzz::TakeByte(bytes)));
    }
    name.value = host::Str(text);
    return name;
}

// Besides arbitrary arguments, actions cluster around 1, the one that asks for the name: integers
// 0 to 3, and quarters from 0 to 3.75, where the coercion's rounding decides.
fuzz::Argument TakeAction(fuzz::ByteReader& bytes) {
    fuzz::Argument action;
    switch (fuzz::TakeByte(bytes) % 3) {
        case 0: return fuzz::TakeArgument(bytes, 0, 0);
        case 1: action.value = host::Int(static_cast<int16_t>(fuzz::TakeByte(bytes) % 4)); break;
        default: action.value = host::Num((fuzz::TakeByte(bytes) % 16) / 4.0); break;
    }
    return action;
}

// Counts instead of stopping at the first, so that a doubled menu can be told from a single one.
int KelvaroMenus() {
    int count = 0;
    for (const host::Menu& menu : host::MenuBar()) count += menu.name == "&Kelvaro";
    return count;
}

void Register(const fuzz::Argument& name) {
    host::ClearLog();
    const size_t registrationsBefore = host::Registrations().size();
    host::Result result = host::CallRecords("xlAutoRegister", {fuzz::RecordFor(name)});
    const int row = MatchingRow(name);
    const std::string context = "xlAutoRegister(" + fuzz::Summary(name) + ")";
    if (result.null) fuzz::Fault(context + ": null result");
    if (row < 0) {
        if (result.rawType != xltypeErr || result.value.err != xlerrValue) fuzz::Fault(context + ": not #VALUE!");
        if (!host::Log().empty()) fuzz::Fault(context + ": called Excel for a name it does not have");
        return;
    }
    const std::vector<host::CallRecord>& log = host::Log();
    // The three calls are due even when Excel was made to refuse one of them, so Session is not
    // consulted here.
    if (log.size() != 3 || log[0].function != xlGetName || log[1].function != xlfRegister || log[2].function != xlFree) {
        fuzz::Fault(context + ": not one look-up, one registration and one give-back");
    }
    const host::CallRecord& registration = log[1];
    // The name sent must have the table's spelling, not the caller's: "REGMOVAVG" still registers
    // "RegMovAvg". Argument 0 is the module name.
    if (registration.count != REGISTERED_TEXTS || registration.arguments[1].str != PROCEDURES[row]) {
        fuzz::Fault(context + ": registered something else");
    }
    // Stays zero unless Excel reported success and the list grew by one; #VALUE! is then the right
    // answer.
    double id = 0;
    if (registration.returnCode == xlretSuccess && host::Registrations().size() == registrationsBefore + 1) {
        id = host::Registrations().back().id;
    }
    const bool answered = id != 0 ? result.rawType == xltypeNum && result.value.num == id
                                  : result.rawType == xltypeErr && result.value.err == xlerrValue;
    if (!answered) fuzz::Fault(context + ": not Excel's answer to the registration: " + host::Describe(result.value));
}

void Manager(const fuzz::Argument& action, Session& session) {
    // What the host makes of the action, asked before the add-in asks.
    XLOPER* record = fuzz::RecordFor(action);
    XLOPER wanted{};
    wanted.xltype = xltypeInt;
    wanted.val.w = xltypeInt;
    XLOPER coerced{};
    XLOPER* arguments[] = {record, &wanted};
    // The answer is used only as an integer, which holds no memory of Excel's, so there is nothing
    // to give back.
    bool nameWanted = Excel4v(xlCoerce, &coerced, 2, arguments) == xlretSuccess && coerced.xltype == xltypeInt &&
                      coerced.val.w == 1;
    // Armed after the question above, so that the fault meets the add-in's first coercion; #VALUE!
    // is then due even for action 1.
    if (session.pendingCoercionCode) {
        host::FailCoercion(0, session.pendingCoercionCode);
        session.pendingCoercionCode = 0;
        nameWanted = false;
    }
    host::Result result = host::CallRecords("xlAddInManagerInfo", {record});
    const std::string context = "xlAddInManagerInfo(" + fuzz::Summary(action) + ")";
    if (result.null) fuzz::Fault(context + ": null result");
    // The name is a counted string: a length byte of 7, then the letters, compared without relying
    // on a terminating zero.
    const bool answered = nameWanted ? result.rawType == xltypeStr && result.record->val.str[0] == 7 &&
                                           std::memcmp(result.record->val.str + 1, "Kelvaro", 7) == 0
                                     : result.rawType == xltypeErr && result.value.err == xlerrValue;
    if (!answered) fuzz::Fault(context + ": answered " + host::Describe(result.value));
}

// The answer 1, complete registrations and at most one menu are required even after a refusal; the
// alert is not. Any nonzero expectedAlerts asks for exactly one new alert, while zero leaves
// alerts unchecked.
void Lifecycle(const char* entry, int expectedAlerts, const Session& session) {
    host::ClearLog();
    const size_t alertsBefore = host::Alerts().size();
    bool found = false;
    const int answer = host::CallInt(entry, &found);
    const std::string context = entry;
    if (!found || answer != 1) fuzz::Fault(context + ": did not answer 1");
    if (expectedAlerts && !session.refused && host::Alerts().size() != alertsBefore + 1) {
        fuzz::Fault(context + ": no alert");
    }
    for (const host::CallRecord& call : host::Log()) {
        if (call.function == xlfRegister && call.count != REGISTERED_TEXTS) fuzz::Fault(context + ": short registration");
    }
    if (KelvaroMenus() > 1) fuzz::Fault(context + ": the menu is on the bar twice");
}

// Loans are measured against the count before the step, but allocations and global blocks must be
// down to zero.
void CheckNothingLeft(const char* step, int loansBefore) {
    const std::string context = std::string("after ") + step;
    // Fault does not return, so the first error is the one reported.
    for (const std::string& error : host::ProtocolErrors()) fuzz::Fault(context + ": protocol: " + error);
    if (host::OutstandingAllocations() != loansBefore) fuzz::Fault(context + ": something lent was not given back");
    if (PlatformOutstandingZeroAllocs() != 0) fuzz::Fault(context + ": an allocation was not released");
    if (PlatformOutstandingGlobalBlocks() != 0) fuzz::Fault(context + ": a global block was not freed");
}

}  // namespace

// libFuzzer calls this once before the first input, so the add-in stays loaded from input to
// input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::LoadAddin();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    host::SetModuleName("");
    fuzz::ByteReader bytes{data, size};
    Session session;
    for (int step = 0; step < MAX_OPERATIONS && bytes.at < bytes.size; ++step) {
        const int loansBefore = host::OutstandingAllocations();
        const uint8_t operation = fuzz::TakeByte(bytes) % OPERATIONS;
        const char* name = "step";
        switch (operation) {
            case OP_REGISTER: Register(TakeName(bytes)); name = "xlAutoRegister"; break;
            case OP_MANAGER: Manager(TakeAction(bytes), session); name = "xlAddInManagerInfo"; break;
            case OP_OPEN:
                Lifecycle("xlAutoOpen", 0, session);
                // Exactly one, also when the menu was already there from an earlier opening.
                if (!session.refused && KelvaroMenus() != 1) fuzz::Fault("xlAutoOpen: the menu is not on the bar");
                name = "xlAutoOpen";
                break;
            case OP_CLOSE:
                Lifecycle("xlAutoClose", 0, session);
                if (!session.refused && KelvaroMenus() != 0) fuzz::Fault("xlAutoClose: the menu is still on the bar");
                name = "xlAutoClose";
                break;
            case OP_ADD: Lifecycle("xlAutoAdd", 1, session); name = "xlAutoAdd"; break;
            case OP_REMOVE: Lifecycle("xlAutoRemove", 1, session); name = "xlAutoRemove"; break;
            case OP_ABOUT: Lifecycle("KelvaroAbout", 1, session); name = "KelvaroAbout"; break;
            case OP_FAIL_NEXT_CALL: {
                // Read into a local first: C++ leaves the order of argument evaluation open, and
                // the function byte must come before the code byte.
                const int function = REFUSABLE[fuzz::TakeByte(bytes) % (sizeof REFUSABLE / sizeof REFUSABLE[0])];
                host::FailNextCall(function, fuzz::FailureCodes()[fuzz::TakeByte(bytes) % fuzz::FailureCodes().size()]);
                session.refused = true;
                break;
            }
            // Does not set refused, because Manager accounts for this fault exactly. A second code
            // before the next Manager step replaces the first.
            case OP_FAIL_COERCION:
                session.pendingCoercionCode = fuzz::FailureCodes()[fuzz::TakeByte(bytes) % fuzz::FailureCodes().size()];
                break;
            case OP_FAIL_GLOBAL_ALLOC:
                PlatformFailGlobalAllocAfter(0);
                session.refused = true;
                break;
            case OP_AUTO_FREE: {
                const fuzz::Argument returned = fuzz::TakeArgument(bytes, 0, 0);
                host::AutoFree(fuzz::RecordFor(returned));
                name = "xlAutoFree";
                break;
            }
            default: {
                const uint32_t message = fuzz::TakeU32(bytes);
                const WordParam word = fuzz::TakeU32(bytes);
                // The cast through int32_t extends the sign where LongParam is wider: 0xffffffff
                // becomes -1.
                const LongParam value = static_cast<int32_t>(fuzz::TakeU32(bytes));
                // A made-up handle between 0x10000 and 0x100ff, not one obtained from the
                // platform.
                auto* window = reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(0x10000 + fuzz::TakeByte(bytes)));
                host::CallWindowProcedure("ExcelCursorProc", window, message, word, value);
                host::CallDialogProcedure("DIALOGMsgProc", window, message, word, value);
                PlatformClearUiCalls();
                name = "a window procedure";
                break;
            }
        }
        CheckNothingLeft(name, loansBefore);
    }
    fuzz::EndInput();
    return 0;
}

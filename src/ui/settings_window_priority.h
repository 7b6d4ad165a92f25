#pragma once

#include <QString>

namespace glx::ui {

// The six entries of the settings window's priority box, in list order,
// and the Linux nice level each one gives every thread of the program:
//   "Низкий" 19, "Ниже среднего" 10, "Обычный" 0, "Выше среднего" -5,
//   "Высокий" -10, "Максимальный" -20.
// The top entry is the highest nice priority, not a real-time scheduling
// class: a real-time busy thread could freeze the desktop.
struct PriorityLevel {
    QString caption;
    int nice;
};
inline constexpr int kPriorityLevelCount = 6;
const PriorityLevel& priorityLevel(int index);  // index clamped to 0..5
inline constexpr int kDefaultPriorityIndex = 3; // "Выше среднего", selected at creation

struct PriorityResult {
    bool ok = false;
    int errorNumber = 0; // errno of the first thread that refused
    QString message;     // for the user when !ok
};

// Sets the nice level of every thread of this process (Linux keeps one per
// thread; threads started later inherit their creator's). Lowering the nice
// value (raising the priority) needs the CAP_SYS_NICE capability or a
// matching RLIMIT_NICE; without it nothing is left half-done where possible
// and the message says so.
PriorityResult applyProcessPriority(int index);
// Nice level of the calling thread.
int currentNiceLevel();

// The lowest nice level this process may go down to (the highest priority
// it may come back to): -20 for root, else what RLIMIT_NICE allows. (A
// CAP_SYS_NICE granted to a non-root process is not seen: it then gets a
// warning it did not need.)
int lowestReachableNice();

// When going to level `index` would leave no way back to the present level
// in this run (no right to raise priority again): the warning to show
// before; empty otherwise.
QString priorityOneWayWarning(int index);

} // namespace glx::ui

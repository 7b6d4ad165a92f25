/*
 * Turns a row of the priority box into a nice level and gives it to the threads of this process
 * one by one. applyProcessPriority() takes the thread ids from /proc/self/task and notes each old
 * level before changing it, so that a refusal can be undone. priorityOneWayWarning() compares the
 * present level with what the process limits allow, so it has to be asked before the change:
 * afterwards the present level is already the new one.
 */
#include "ui/settings_window_priority.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace glx::ui {
namespace {

// Built on first use and kept until the program ends, so the references handed out by
// priorityLevel() stay valid.
const std::array<PriorityLevel, kPriorityLevelCount>& levels() {
    static const std::array<PriorityLevel, kPriorityLevelCount> k{{
        {QStringLiteral("Низкий"), 19},
        {QStringLiteral("Ниже среднего"), 10},
        {QStringLiteral("Обычный"), 0},
        {QStringLiteral("Выше среднего"), -5},
        {QStringLiteral("Высокий"), -10},
        {QStringLiteral("Максимальный"), -20},
    }};
    return k;
}

// The list is a snapshot: a thread may end before its id is used, which applyProcessPriority()
// allows for.
std::vector<pid_t> threadIds() {
    std::vector<pid_t> ids;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d)) {
            char* end = nullptr;
            const long id = std::strtol(e->d_name, &end, 10);
            // Only names that are a whole positive number count. For "." and ".." strtol()
            // consumes nothing, so end stays at the start of the name and they are skipped.
            if (end != e->d_name && *end == '\0' && id > 0) ids.push_back(static_cast<pid_t>(id));
        }
        closedir(d);
    }
    // If /proc cannot be read, at least the calling thread is handled.
    if (ids.empty()) ids.push_back(static_cast<pid_t>(syscall(SYS_gettid)));
    return ids;
}

// -1 is a valid nice level as well as the error return of getpriority(), so errno is cleared first
// and decides. A failed read gives 0.
int niceOf(pid_t tid) {
    errno = 0;
    const int n = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return errno == 0 ? n : 0;
}

} // namespace

// An index of -1, as from a box with no selection, gives the first entry, nice 19.
const PriorityLevel& priorityLevel(int index) {
    return levels()[static_cast<std::size_t>(std::clamp(index, 0, kPriorityLevelCount - 1))];
}

int currentNiceLevel() {
    return niceOf(static_cast<pid_t>(syscall(SYS_gettid)));
}

int lowestReachableNice() {
    if (geteuid() == 0) return -20;
    // Without the capability a process lowers its nice value only down to
    // 20 - RLIMIT_NICE (a limit of 0, the usual one, allows no lowering).
    rlimit limit{};
    // 20 lies above every real nice level, so an unreadable limit counts as no way back.
    if (getrlimit(RLIMIT_NICE, &limit) != 0) return 20;
    // Tested before the cast below, which would turn infinity into -1 and give 20, the opposite
    // answer.
    if (limit.rlim_cur == RLIM_INFINITY) return -20;
    // A limit of 30 gives -10, 40 gives -20 and 0 gives 20.
    return std::clamp(20 - static_cast<int>(limit.rlim_cur), -20, 20);
}

QString priorityOneWayWarning(int index) {
    const PriorityLevel& level = priorityLevel(index);
    const int now = currentNiceLevel();
    if (level.nice <= now) return {};
    // With nice 0 now and a limit of 20 the lowest level is 0, so the way back is open. With a
    // limit of 0 it is 20, and the warning follows.
    if (now >= lowestReachableNice()) return {};
    return QStringLiteral("У программы нет права повышать свой приоритет: после «%1» вернуть нынешний "
                          "приоритет (nice %2) до перезапуска программы не получится. Всё равно "
                          "понизить приоритет?")
        .arg(level.caption)
        .arg(now);
}

PriorityResult applyProcessPriority(int index) {
    const PriorityLevel& level = priorityLevel(index);
    PriorityResult res;
    // A refusal comes at the first thread when the level is higher than the
    // present one; should it come later, the threads already changed go back
    // to their previous level, so that the program keeps one priority.
    std::vector<std::pair<pid_t, int>> changed;
    for (pid_t tid : threadIds()) {
        const int before = niceOf(tid);
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), level.nice) == 0) {
            changed.emplace_back(tid, before);
            continue;
        }
        if (errno == ESRCH) continue; // the thread ended meanwhile
        // Saved at once, because the restoring calls below can overwrite errno.
        res.errorNumber = errno;
        for (const auto& [t, n] : changed)
            setpriority(PRIO_PROCESS, static_cast<id_t>(t), n);
        break;
    }
    if (res.errorNumber == 0) {
        res.ok = true;
        return res;
    }
    // Linux reports a forbidden lowering of the nice value as EACCES. These two codes get advice
    // on rights, the others the system's own text.
    if (res.errorNumber == EACCES || res.errorNumber == EPERM) {
        res.message =
            QStringLiteral("Приоритет «%1» (nice %2) не установлен: у программы нет права повышать свой "
                           "приоритет. Его даёт запуск от имени администратора (root), право CAP_SYS_NICE "
                           "или ограничение RLIMIT_NICE в /etc/security/limits.conf.")
                .arg(level.caption)
                .arg(level.nice);
    } else {
        res.message = QStringLiteral("Приоритет «%1» (nice %2) не установлен: %3")
                          .arg(level.caption)
                          .arg(level.nice)
                          .arg(QString::fromLocal8Bit(std::strerror(res.errorNumber)));
    }
    return res;
}

} // namespace glx::ui

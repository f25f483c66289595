#pragma once

// What the steps of SingleInstance::claim() share: the start's wait, and what one look found.

#include "platform/FolderLock.h"
#include "platform/HandOver.h"
#include "program/SingleInstance.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <optional>
#include <unistd.h>

namespace SingleInstanceSteps {

// How much longer than the running program's own wait for its thread the last ask waits.
constexpr int kAnswerMarginMs = 1000;

inline int remaining(const QDeadlineTimer& deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace SingleInstanceSteps

// What a start waits for, and how long: the wait counts from when the process it waits for
// appeared, and anew from each answer that the program is starting or ending.
struct SingleInstance::Wait
{
    Wait(int waitMs, int endingLimitMs)
        : waitMs(waitMs)
        , endingLimitMs(endingLimitMs)
        , deadline(waitMs)
    {
    }
    // The process waited for: the first one found has the whole wait from when it was found,
    // unless the start has waited for its answer since its beginning (it took the start's
    // connection); a new one (another start took the folder meanwhile) has the whole wait.
    void waitFor(pid_t pid)
    {
        if (pid <= 0 || pid == holder)
            return;
        if (holder != 0 || pid != connected)
            deadline = QDeadlineTimer(waitMs);
        holder = pid;
    }
    // How long an ask may wait for its answer: the running program answers within its own wait
    // for its thread, so the last ask waits that long at least.
    int askMs() const
    {
        return qMax(SingleInstanceSteps::remaining(deadline), HandOverServer::kReopenWaitMs + SingleInstanceSteps::kAnswerMarginMs);
    }

    const int waitMs;
    const int endingLimitMs;
    QDeadlineTimer deadline;
    pid_t holder = 0;                         // 0: none yet; -1: one that has gone
    pid_t connected = 0;                      // the process that took the first connection
    pid_t answered = 0;                       // the program that answered under the name
    bool busy = false;                        // it said it is busy
    std::optional<QDeadlineTimer> startingLimit;
    std::optional<QDeadlineTimer> earlierVersion;   // from when its lock was found held
    QElapsedTimer ending;                     // since the holder first said it is ending
    bool waitedForNewHolder = false;
    bool programFoundSilent = false;          // a program of the user's found holding the folder
                                              // while this start held the name
};

// What one look at the folder found.
struct SingleInstance::Look
{
    FolderLock::Result lock = FolderLock::Result::NoLocks;
    HandOver::Reply reply;
    bool asked = false;
    std::optional<FolderLock::Holder> holder;   // of the lock
    FolderLock::Mark mark;                      // another program's
    bool programElsewhere = false;              // a program of the user's holds the folder
    bool byUsersLock = false;                   // the user's lock found held (holder: its holder)
    bool nameIsTheLock = false;

    bool usersLock() const { return holder && holder->uid == ::geteuid(); }
    bool othersLock() const { return holder && holder->uid != ::geteuid(); }
    // The process of the user's that marks or locks the folder, where one was found.
    const FolderLock::Holder* usersHolder() const
    {
        return mark.by == FolderLock::Mark::By::User ? &mark.holder : usersLock() ? &*holder : nullptr;
    }
};

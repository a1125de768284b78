#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Korvel
{
    // A counting semaphore with a maximum. Unlike std::counting_semaphore, a
    // release at the maximum is refused (and reported) instead of being
    // undefined, and the count can be read for diagnostics and tests.
    class CountingSemaphore
    {
    public:
        CountingSemaphore(int32_t aInitial, int32_t aMaximum) : myCount(aInitial), myMaximum(aMaximum) {}
        CountingSemaphore(const CountingSemaphore&) = delete;
        CountingSemaphore& operator=(const CountingSemaphore&) = delete;

        void Acquire()
        {
            std::unique_lock lock(myMutex);
            myCondition.wait(lock, [this] { return myCount > 0; });
            --myCount;
        }

        bool TryAcquire()
        {
            std::lock_guard lock(myMutex);
            if (myCount == 0)
            {
                return false;
            }
            --myCount;
            return true;
        }

        // False, and the count unchanged, when it is already at its maximum.
        bool Release()
        {
            {
                std::lock_guard lock(myMutex);
                if (myCount >= myMaximum)
                {
                    return false;
                }
                ++myCount;
            }
            myCondition.notify_one();
            return true;
        }

        int32_t GetCount() const
        {
            std::lock_guard lock(myMutex);
            return myCount;
        }

        int32_t GetMaximum() const { return myMaximum; }

    private:
        mutable std::mutex myMutex;
        std::condition_variable myCondition;
        int32_t myCount;
        const int32_t myMaximum;
    };
}

// Threads and mutexes of the platform's operating-system abstraction (see vk_task.h).
#include "vk_task.h"

#include <cstdio>

int vk_task_create_join(vk_task_t *task, void *(*entry)(void *), void *argument)
{
    if (task == nullptr || entry == nullptr)
        return -1;
    // The thread id goes into a local first, so *task stays untouched when creation fails.
    vk_task_t started;
    if (pthread_create(&started, nullptr, entry, argument) != 0)
        return -1;
    *task = started;
    return 0;
}

int vk_task_join(vk_task_t task) { return pthread_join(task, nullptr) == 0 ? 0 : -1; }

int vk_task_set_name(const char *name)
{
    if (name == nullptr)
        return -1;
    // Linux thread names hold 15 characters plus the NUL; cutting here keeps a longer name from
    // making the call fail.
    char cut[16];
    std::snprintf(cut, sizeof cut, "%s", name);
    return pthread_setname_np(pthread_self(), cut) == 0 ? 0 : -1;
}

// Each of these wrappers returns -1 for a null mutex or any pthread error.
int vk_mutex_init(vk_mutex_t *mutex) { return mutex != nullptr && pthread_mutex_init(mutex, nullptr) == 0 ? 0 : -1; }
int vk_mutex_lock(vk_mutex_t *mutex) { return mutex != nullptr && pthread_mutex_lock(mutex) == 0 ? 0 : -1; }
int vk_mutex_unlock(vk_mutex_t *mutex) { return mutex != nullptr && pthread_mutex_unlock(mutex) == 0 ? 0 : -1; }
int vk_mutex_uninit(vk_mutex_t *mutex) { return mutex != nullptr && pthread_mutex_destroy(mutex) == 0 ? 0 : -1; }

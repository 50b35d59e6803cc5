// The operating-system abstraction of the recorder platform, as far as the clip download uses
// it: named joinable threads and mutexes (POSIX threads underneath).
#pragma once
#include <pthread.h>

typedef pthread_t vk_task_t;
typedef pthread_mutex_t vk_mutex_t;

// Starts `entry(argument)` on a new joinable thread; 0, or -1 with *task untouched.
int vk_task_create_join(vk_task_t *task, void *(*entry)(void *), void *argument);
// Waits for the thread to end; 0 or -1.
int vk_task_join(vk_task_t task);
// Names the calling thread (what ps and top show; 15 characters kept); 0 or -1.
int vk_task_set_name(const char *name);

int vk_mutex_init(vk_mutex_t *mutex);
int vk_mutex_lock(vk_mutex_t *mutex);
int vk_mutex_unlock(vk_mutex_t *mutex);
int vk_mutex_uninit(vk_mutex_t *mutex);

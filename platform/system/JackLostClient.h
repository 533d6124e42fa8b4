// A JACK client whose server went away is kept, never closed: jack_client_close, like every other
// call on it, goes into the shared memory of the dead connection, which a server started since
// under the same name has taken over, and faults there. What the client holds stays reachable
// here for the life of the process (so no leak checker counts it); a loss is rare and small.
#pragma once

#include <mutex>
#include <vector>

typedef struct _jack_client jack_client_t;

namespace plat::sys {

inline void keepLostJackClient(jack_client_t* client) {
  static std::mutex lock;
  static std::vector<jack_client_t*> kept;
  const std::lock_guard<std::mutex> held(lock);
  kept.push_back(client);
}

}  // namespace plat::sys
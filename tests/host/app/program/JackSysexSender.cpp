// A JACK MIDI client of the tests' own: `PendrelSysexSender CLIENT` registers CLIENT:out and,
// while the port has a connection, sends the 1 KB system-exclusive message of SysexSplits.h
// every half second, spread as a client may spread it: its first 400 bytes as one event; in the
// next cycle a clock byte, then the next 400 with another clock byte amid them; in the cycle
// after, the rest with the F7. It runs until SIGTERM or SIGINT.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "tests/platform/midi/SysexSplits.h"

namespace {

const sysex_splits::Bytes kMessage = sysex_splits::message();

struct Sender {
  jack_port_t* port = nullptr;
  jack_nframes_t untilNext = 0;  // frames before the next message starts
  int piece = -1;                 // the piece this cycle sends; -1 between messages
};

int process(jack_nframes_t frames, void* self) {
  auto& sender = *static_cast<Sender*>(self);
  void* buffer = jack_port_get_buffer(sender.port, frames);
  jack_midi_clear_buffer(buffer);
  if (sender.piece < 0) {
    if (!jack_port_connected(sender.port)) return 0;
    if (sender.untilNext > frames) {
      sender.untilNext -= frames;
      return 0;
    }
    sender.piece = 0;
  }
  const uint8_t* bytes = kMessage.data();
  switch (sender.piece++) {
    case 0:
      jack_midi_event_write(buffer, 0, bytes, 400);
      break;
    case 1: {
      const uint8_t clock = 0xF8;
      jack_midi_event_write(buffer, 0, &clock, 1);
      // A clock byte inside the event as well, as a client that merges streams may put it.
      if (jack_midi_data_t* event = jack_midi_event_reserve(buffer, 1, 401)) {
        std::memcpy(event, bytes + 400, 200);
        event[200] = clock;
        std::memcpy(event + 201, bytes + 600, 200);
      }
      break;
    }
    default:
      jack_midi_event_write(buffer, 0, bytes + 800, kMessage.size() - 800);
      sender.piece = -1;
      sender.untilNext = 24000;
      break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CLIENT\n", argv[0]);
    return 2;
  }
  // The signals that end it are taken by sigwait below, never by JACK's threads.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  jack_client_t* client = jack_client_open(argv[1], JackNoStartServer, nullptr);
  if (!client) {
    std::fprintf(stderr, "%s: no JACK server answers\n", argv[0]);
    return 1;
  }
  Sender sender;
  sender.port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (!sender.port) return 1;
  jack_set_process_callback(client, &process, &sender);
  if (jack_activate(client) != 0) return 1;
  int signal = 0;
  sigwait(&ending, &signal);
  jack_client_close(client);
  return 0;
}

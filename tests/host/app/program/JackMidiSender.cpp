// A JACK MIDI client of the tests' own, in one of two ways:
// `PendrelMidiSender CLIENT` registers CLIENT:out and, while the port has a connection, sends the
// 1 KB system-exclusive message of SysexSplits.h every half second, spread as a client may spread
// it: its first 400 bytes as one event; in the next cycle a clock byte, then the next 400 with
// another clock byte amid them; in the cycle after, the rest with the F7. It runs until SIGTERM
// or SIGINT.
// `PendrelMidiSender CLIENT --note KEY [PORT]` connects CLIENT:out to PORT the moment PORT exists
// (without PORT: waits until a program connects CLIENT:out) and sends one note at once: KEY's
// note-on, its note-off 5 s later. It ends once both left.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <pthread.h>
#include <signal.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/platform/midi/SysexSplits.h"

namespace {

const sysex_splits::Bytes kMessage = sysex_splits::message();

struct Sender {
  jack_port_t* port = nullptr;
  jack_nframes_t untilNext = 0;  // frames before the next message starts
  int piece = -1;                 // the piece this cycle sends; -1 between messages
};

// The one note: its key, and what of it has left.
struct Note {
  jack_port_t* port = nullptr;
  uint8_t key = 0;
  jack_nframes_t untilOff = 240000;
  int settling = 2;  // cycles from the connection to the note
  std::atomic<bool> connected{false};
  std::atomic<int> sent{0};  // 1: the note-on, 2: the note-off as well
};

int processNote(jack_nframes_t frames, void* self) {
  auto& note = *static_cast<Note*>(self);
  void* buffer = jack_port_get_buffer(note.port, frames);
  jack_midi_clear_buffer(buffer);
  if (!note.connected.load(std::memory_order_acquire)) return 0;
  // The server takes a new connection into its order from the next cycle on: what is written in
  // the cycle it was made may reach no one.
  if (note.settling > 0) {
    --note.settling;
    return 0;
  }
  if (note.sent.load() == 0) {
    const uint8_t on[3] = {0x90, note.key, 100};
    if (jack_midi_event_write(buffer, 0, on, 3) == 0) note.sent.store(1);
    return 0;
  }
  if (note.sent.load() != 1) return 0;
  if (note.untilOff > frames) {
    note.untilOff -= frames;
    return 0;
  }
  const uint8_t off[3] = {0x80, note.key, 0};
  if (jack_midi_event_write(buffer, 0, off, 3) == 0) note.sent.store(2);
  return 0;
}

int sendNote(jack_client_t* client, const char* key, const char* target) {
  Note note;
  note.key = static_cast<uint8_t>(std::atoi(key));
  note.port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (!note.port) return 1;
  jack_set_process_callback(client, &processNote, &note);
  if (jack_activate(client) != 0) return 1;
  const std::string own = jack_port_name(note.port);
  // Looked for every millisecond in the server's shared graph, and connected once it is there (a
  // connect request a millisecond would keep a synchronous server's request thread busy all the
  // while); a program that never makes it ends the wait.
  for (int i = 0; i < 120000 && !note.connected.load(); ++i) {
    if (target ? jack_port_by_name(client, target) && jack_connect(client, own.c_str(), target) == 0
               : jack_port_connected(note.port) > 0)
      note.connected.store(true, std::memory_order_release);
    else
      ::usleep(1000);
  }
  for (int i = 0; i < 20000 && note.sent.load() < 2; ++i) ::usleep(1000);
  // The note-off's cycle is over before the client goes.
  ::usleep(50000);
  jack_client_close(client);
  if (!note.connected.load()) std::fprintf(stderr, "%s never appeared\n", target ? target : "a connection");
  return note.sent.load() == 2 ? 0 : 1;
}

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
  const bool note = (argc == 4 || argc == 5) && std::strcmp(argv[2], "--note") == 0;
  if (argc != 2 && !note) {
    std::fprintf(stderr, "usage: %s CLIENT [--note KEY [PORT]]\n", argv[0]);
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
  if (note) return sendNote(client, argv[3], argc == 5 ? argv[4] : nullptr);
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

/*
 * Wraps one non-blocking ALSA sequencer client that turns MIDI bytes into sequencer events and
 * back. Each connection gets a port of its own, subscribed to one foreign port, and that port's
 * number is what write and closePort take and what read reports. Outgoing bytes pass through the
 * encoder, or go straight into a system-exclusive event, and leave for the port's subscribers.
 * Incoming events are drained by read, typically once the descriptors poll as readable. Both
 * converters live in the handle and are reset before each use, so no call depends on the one
 * before.
 */
#include "platform/midi/AlsaSequencer.h"

#include <alsa/asoundlib.h>

#include <cstring>

namespace plat::mme::detail {

struct AlsaSequencer::Handle {
  snd_seq_t* seq = nullptr;
  snd_midi_event_t* decoder = nullptr;
  snd_midi_event_t* encoder = nullptr;
  int self = -1;
};

namespace {
// The library would print its own complaint when there is no sequencer; the caller decides.
void quiet(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

std::unique_ptr<AlsaSequencer> AlsaSequencer::open(const char* clientName) {
  // The handler is set for the whole library, not just this client, and stays in place afterwards.
  snd_lib_error_set_handler(&quiet);
  snd_seq_t* seq = nullptr;
  // Non-blocking mode is what ends the loop in read: an empty queue gives a negative result
  // instead of waiting.
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return nullptr;
  std::unique_ptr<AlsaSequencer> result(new AlsaSequencer);
  result->handle = std::make_unique<Handle>();
  Handle& h = *result->handle;
  h.seq = seq;
  snd_seq_set_client_name(seq, clientName && *clientName ? clientName : "Varnix");
  h.self = snd_seq_client_id(seq);
  // On failure `result` goes out of scope, and its destructor frees whichever converter was made
  // and closes the sequencer.
  if (snd_midi_event_new(256, &h.decoder) < 0 || snd_midi_event_new(256, &h.encoder) < 0) return nullptr;
  // Turns running status off, so each decoded message begins with its status byte and can be
  // understood alone.
  snd_midi_event_no_status(h.decoder, 1);
  return result;
}

AlsaSequencer::~AlsaSequencer() {
  if (!handle) return;
  if (handle->decoder) snd_midi_event_free(handle->decoder);
  if (handle->encoder) snd_midi_event_free(handle->encoder);
  if (handle->seq) snd_seq_close(handle->seq);
}

std::vector<SeqPort> AlsaSequencer::list(bool readable) const {
  std::vector<SeqPort> ports;
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // Both bits are required: a port with the read capability but no subscription right gives `caps
  // & wanted` different from `wanted` and is left out.
  const unsigned wanted = readable ? (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)
                                   : (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
  // The query moves on to the next higher number, so -1 makes client 0 the first candidate; the
  // port query below starts the same way.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(handle->seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    // Client 0 is the system's: its timer and announce ports carry no music.
    if (id == SND_SEQ_CLIENT_SYSTEM || id == handle->self) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(handle->seq, port) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
      ports.push_back({std::string(snd_seq_client_info_get_name(client)) + ":" + snd_seq_port_info_get_name(port), id,
                       snd_seq_port_info_get_port(port)});
    }
  }
  return ports;
}

int AlsaSequencer::connectInput(const SeqPort& from) {
  // Capabilities are seen from the other side: the source writes into our input port, so it is
  // made writable.
  const int ours = snd_seq_create_simple_port(handle->seq, ("in " + from.name).c_str(),
                                              SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (ours < 0) return -1;
  if (snd_seq_connect_from(handle->seq, ours, from.client, from.port) < 0) {
    // Without its subscription the port would be of no use, and the caller gets no number to close
    // it with.
    snd_seq_delete_simple_port(handle->seq, ours);
    return -1;
  }
  return ours;
}

int AlsaSequencer::connectOutput(const SeqPort& to) {
  // The mirror of connectInput: the destination reads from this port, so it is made readable.
  const int ours = snd_seq_create_simple_port(handle->seq, ("out " + to.name).c_str(),
                                              SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (ours < 0) return -1;
  if (snd_seq_connect_to(handle->seq, ours, to.client, to.port) < 0) {
    snd_seq_delete_simple_port(handle->seq, ours);
    return -1;
  }
  return ours;
}

void AlsaSequencer::closePort(int ours) {
  if (ours >= 0) snd_seq_delete_simple_port(handle->seq, ours);
}

bool AlsaSequencer::write(int ours, const uint8_t* bytes, size_t count, bool longMessage) {
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  if (longMessage) {
    // The event only points at the caller's bytes, which must stay valid until the direct output
    // below has returned.
    snd_seq_ev_set_sysex(&event, static_cast<unsigned>(count), const_cast<uint8_t*>(bytes));
  } else {
    snd_midi_event_reset_encode(handle->encoder);
    // A positive count alone is not enough: for 90 3C without a velocity the encoder consumes both
    // bytes but leaves the type at NONE, so nothing is sent.
    if (snd_midi_event_encode(handle->encoder, bytes, static_cast<long>(count), &event) <= 0 ||
        event.type == SND_SEQ_EVENT_NONE)
      return false;
  }
  snd_seq_ev_set_source(&event, ours);
  snd_seq_ev_set_subs(&event);
  // Bypasses any queue, so the event is delivered at once and not at a scheduled time.
  snd_seq_ev_set_direct(&event);
  return snd_seq_event_output_direct(handle->seq, &event) >= 0;
}

int AlsaSequencer::descriptors(pollfd* fds, int space) const {
  return snd_seq_poll_descriptors(handle->seq, fds, static_cast<unsigned>(space), POLLIN);
}

void AlsaSequencer::read(Receiver receiver, void* context) {
  snd_seq_event_t* event = nullptr;
  while (snd_seq_event_input(handle->seq, &event) >= 0 && event) {
    const int ours = event->dest.port;
    if (event->type == SND_SEQ_EVENT_SYSEX) {
      // Passed on without the decoder, as its length may exceed the 16-byte buffer below; the
      // receiver must use the bytes before it returns.
      receiver(context, ours, static_cast<const uint8_t*>(event->data.ext.ptr), event->data.ext.len);
    } else {
      uint8_t bytes[16];
      snd_midi_event_reset_decode(handle->decoder);
      const long count = snd_midi_event_decode(handle->decoder, bytes, sizeof bytes, event);
      // Events with no MIDI form, such as subscription notices, decode to a negative count and are
      // dropped.
      if (count > 0) receiver(context, ours, bytes, static_cast<size_t>(count));
    }
  }
}

}  // namespace plat::mme::detail

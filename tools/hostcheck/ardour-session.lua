-- A headless Ardour (ardour7-lua) makes a session with a MIDI track that plays VarnixPlayer and
-- saves it, so the host instantiates the plug-in, starts it and stores its chunk.
-- Run: LXVST_PATH=<folder of VarnixPlayer.so> ardour7-lua ardour-check.lua <session folder>
local folder = arg and arg[1] or "/tmp/varnix-ardour-session"
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local s = create_session (folder, "varnix", 44100)
assert (s, "no session")
local info = ARDOUR.LuaAPI.new_plugin_info ("VarnixPlayer", ARDOUR.PluginType.LXVST)
assert (not info:isnil (), "VarnixPlayer is not among the host's plug-ins")
local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
  ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1, "Varnix",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
for t in tracks:iter () do
  local insert = t:nth_plugin (0):to_insert ()
  local plugin = insert:plugin (0)
  print ("track", t:name (), "plays", plugin:name (), "by", plugin:maker (), "into",
    insert:output_streams ():n_audio (), "outputs")
end
s:save_state ("", false, false, false, false, false)
close_session ()
quit ()

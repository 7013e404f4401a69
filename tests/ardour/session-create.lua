-- First process: a new session with a MIDI track holding the plug-in; two parameters set; saved.
-- Environment: TAVRIN_SESSION (folder), TAVRIN_PLUGIN_TYPE (VST3 or LXVST).
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local folder = os.getenv("TAVRIN_SESSION")
local s = create_session(folder, "tavrin", 48000)
assert(s, "session not created")
local tracks = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
    true, ARDOUR.PluginInfo(), nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local p = ARDOUR.LuaAPI.new_plugin(s, "Pro 2 Tavrin", ARDOUR.PluginType[os.getenv("TAVRIN_PLUGIN_TYPE")], "")
assert(not p:isnil(), "plug-in not found")
for t in tracks:iter() do t:add_processor_by_index(p, 0, nil, true) end

local plugin = p:to_insert():plugin(0)
print("parameters " .. plugin:parameter_count())
print("label 10 " .. plugin:parameter_label(10))
print("label 3 " .. plugin:parameter_label(3))
ARDOUR.LuaAPI.set_processor_param(p, 3, 1.0)
ARDOUR.LuaAPI.set_processor_param(p, 10, 0.5)
print("set 10 " .. ARDOUR.LuaAPI.get_processor_param(p, 10, true))
print("set 3 " .. ARDOUR.LuaAPI.get_processor_param(p, 3, true))
s:save_state("", false, false, false, false, false)
close_session()

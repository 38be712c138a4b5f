-- One step of the Ardour round trip, run by Ardour's headless Lua tool (ardour7-lua):
--
--   create <folder> <name> <VST3|LV2> <plug-in name or URI>
--       a new session with one stereo track carrying the plug-in; plays a test tone
--       through it while the transport rolls, saves.
--   reload <folder> <name>
--       opens the saved session (the plug-in restores its state from it), plays the
--       tone through it again, saves.
--
-- The audio engine is Ardour's dummy backend, whose inputs generate a sine wave: the
-- track monitors its input, so the plug-in processes real audio on Ardour's process
-- thread. Lines starting with "ROUNDTRIP" are read by the driver; an error ends the
-- script with a non-zero exit code after the session and the engine are shut down.

local mode, folder, name, format, plugin_id = arg[1], arg[2], arg[3], arg[4], arg[5]
local track_name = "Tone"
local sample_rate = 48000
local roll_seconds = 3

local function report (...)
	print ("ROUNDTRIP", ...)
end

local function wait_until (condition, seconds, what)
	for _ = 1, seconds * 10 do
		if condition () then return end
		ARDOUR.LuaAPI.usleep (100000)
	end
	error ("timed out waiting for " .. what)
end

local function start_engine ()
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	assert (backend, "no dummy audio backend")
	backend:set_device_name ("Sine Wave")
	backend:set_sample_rate (sample_rate)
	backend:set_buffer_size (256)
	assert (AudioEngine:start (false) == 0, "the audio engine did not start")
end

local function quorvane_insert (track)
	local processor = track:nth_plugin (0)
	assert (not processor:isnil (), "the track has no plug-in")
	local insert = processor:to_insert ()
	-- A plug-in that failed to load comes back as a placeholder, not a plug-in insert.
	assert (not insert:isnil (), "the track's first processor is not a working plug-in: " .. processor:name ())
	local plugin = insert:plugin (0)
	assert (plugin:name () == "Quorvane", "unexpected plug-in " .. plugin:name ())
	assert (processor:active (), "the plug-in is not active")
	return insert
end

-- Rolls the transport and reads the track's meter, which sits after the plug-in, while
-- the tone plays.
local function play_through (session, track)
	session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	wait_until (function () return session:transport_rolling () end, 10, "the transport to roll")
	local start = session:transport_sample ()
	sleep (roll_seconds)
	assert (session:transport_rolling (), "the transport stopped by itself")
	local played = session:transport_sample () - start
	local peak = track:peak_meter ():meter_level (0, ARDOUR.MeterType.MeterPeak)
	session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait_until (function () return not session:transport_rolling () end, 10, "the transport to stop")

	report ("played", played, "peak", string.format ("%.1f", peak))
	assert (played >= sample_rate, "the transport advanced only " .. played .. " samples")
	assert (peak > -30, "no tone after the plug-in (peak " .. peak .. " dBFS)")
end

local function create (session)
	local type = ({ VST3 = ARDOUR.PluginType.VST3, LV2 = ARDOUR.PluginType.LV2 })[format]
	assert (type, "unknown plug-in format " .. tostring (format))

	local tracks = session:new_audio_track (2, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
	                                        ARDOUR.TrackMode.Normal, true)
	assert (tracks:size () == 1, "no track was made")
	local track = tracks:front ()

	local processor = ARDOUR.LuaAPI.new_plugin (session, plugin_id, type, "")
	assert (not processor:isnil (), "Ardour did not find the " .. format .. " plug-in " .. plugin_id)
	assert (track:add_processor_by_index (processor, 0, nil, true) == 0, "the plug-in could not be inserted")
	track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
	quorvane_insert (track)
	return track
end

local function reload (session)
	local route = session:route_by_name (track_name)
	assert (not route:isnil (), "the reloaded session has no track " .. track_name)
	local track = route:to_track ()
	quorvane_insert (track)
	return track
end

start_engine ()

local session
if mode == "create" then
	session = create_session (folder, name, sample_rate)
elseif mode == "reload" then
	session = load_session (folder, name)
else
	error ("unknown mode " .. tostring (mode))
end

local ok, problem = pcall (function ()
	assert (session, "no session")
	local track = (mode == "create") and create (session) or reload (session)
	play_through (session, track)
	assert (session:save_state ("", false, false, false, false, false) == 0, "the session was not saved")
	report ("saved", mode)
end)

-- The tool can crash on exit while Lua still holds references to session objects, so
-- all of them go before the session closes, and the engine stops before the tool exits.
session = nil
collectgarbage ()
close_session ()
AudioEngine:stop (false)

if not ok then
	error (problem, 0)
end
report ("done", mode)

-- ZEPHIN in an Ardour session, driven by ardour7-lua. The first argument names the step; the
-- last line a step prints is "step done" once its session is saved and closed.
--
-- make FOLDER NAME TYPE PLUGIN LENGTH CONTROL=VALUE...
--   Builds a session with one stereo track running the plug-in (TYPE as in ARDOUR.PluginType),
--   sets its controls (in Ardour's units) and saves it. Prints "source <path>" for each channel
--   of the track's region: Ardour 7.3 cannot import headless, so the region, LENGTH samples long,
--   is a bounce of the empty track, and the caller fills its files. LENGTH 0: no region.
--
-- reload FOLDER NAME BYPASSED
--   Loads the session and prints what Ardour restored: "control <name>=<value>" for each of the
--   plug-in's controls and "latency <samples>" for the track, whose only latent processor is the
--   plug-in. Then switches the host's bypass for the plug-in (a plug-in with a designated bypass
--   control keeps running, driven through that control) and saves that as the snapshot BYPASSED,
--   leaving the first as it was.
--
-- automate FOLDER NAME CONTROL FROM TO START END SNAPSHOT
--   Loads the session and writes an automation lane for the plug-in's control: FROM at sample
--   START, a straight line to TO at END. Plays it back and saves that as the snapshot SNAPSHOT.
local step, folder, name = arg[1], arg[2], arg[3]

local function controlsOf (plugin)
	local controls = {}
	local automatable = plugin:to_automatable ()
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		controls[#controls + 1] = control
		controls[control:name ()] = control
	end
	return controls
end

-- Waits until the engine has run the given number of whole cycles more (at most ten seconds).
local function waitForCycles (count)
	local until_ = AudioEngine:processed_samples () + (count + 1) * Session:get_block_size ()
	for _ = 1, 1000 do
		if AudioEngine:processed_samples () >= until_ then
			return
		end
		ARDOUR.LuaAPI.usleep (10000)
	end
	error ("the engine ran no cycles")
end

local function make (pluginType, pluginName, length, ...)
	assert (create_session (folder, name, 48000), "no session")
	local track = Session:new_audio_track (2, 2, nil, 1, "Programme", ARDOUR.PresentationInfo.max_order,
	                                       ARDOUR.TrackMode.Normal, true):front ()

	local region = nil
	if tonumber (length) > 0 then
		region = track:bounce_range (0, tonumber (length), ARDOUR.InterThreadInfo (), track:main_outs (), false, "programme")
		assert (not region:isnil (), "no region")
		local audio = region:to_audioregion ()
		audio:set_fade_in_active (false)
		audio:set_fade_out_active (false)
		-- The session range, which the export takes, follows regions added by named operations only.
		Session:begin_reversible_command ("insert region")
		track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false, 0, 0, false)
		Session:commit_reversible_command (nil)
	end

	local plugin = ARDOUR.LuaAPI.new_plugin (Session, pluginName, ARDOUR.PluginType[pluginType], "")
	assert (not plugin:isnil (), "no plug-in " .. pluginName)
	assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "plug-in not inserted")
	local controls = controlsOf (plugin)
	for _, setting in ipairs ({...}) do
		local control, value = setting:match ("^(.-)=(.*)$")
		assert (controls[control], "no control " .. control)
		controls[control]:set_value (tonumber (value), PBD.GroupControlDisposition.NoGroup)
	end

	-- The plug-in hears of the values in its next cycles, and its saved state holds them only
	-- after that.
	waitForCycles (4)
	assert (Session:save_state ("", false, false, false, false, false) == 0, "not saved")
	if region then
		for channel = 0, region:to_audioregion ():n_channels () - 1 do
			print ("source " .. region:source (channel):to_filesource ():path ())
		end
	end
end

local function reload (bypassedName)
	assert (load_session (folder, name), "not loaded")
	local track = Session:get_tracks ():table ()[1]
	local plugin = track:nth_plugin (0)
	assert (not plugin:isnil (), "no plug-in")
	for _, control in ipairs (controlsOf (plugin)) do
		print (string.format ("control %s=%.9g", control:name (), control:get_value ()))
	end
	print ("latency " .. track:signal_latency ())

	plugin:to_insert ():enable (false)
	assert (plugin:active (), "the plug-in stopped running")
	assert (Session:save_state (bypassedName, false, false, false, false, false) == 0, "not saved")
end

local function automate (controlName, from, to, start, stop, snapshot)
	assert (load_session (folder, name), "not loaded")
	local plugin = Session:get_tracks ():table ()[1]:nth_plugin (0)
	local control = controlsOf (plugin)[controlName]
	assert (control, "no control " .. controlName)
	local lane = control:alist ()
	lane:add (Temporal.timepos_t (tonumber (start)), tonumber (from), false, false)
	lane:add (Temporal.timepos_t (tonumber (stop)), tonumber (to), false, false)
	control:set_automation_state (ARDOUR.AutoState.Play)
	assert (Session:save_state (snapshot, false, false, false, false, false) == 0, "not saved")
end

local steps = { make = make, reload = reload, automate = automate }
local ok, failure = xpcall (steps[step], debug.traceback, table.unpack (arg, 4))
pcall (close_session)
if not ok then
	print ("failed: " .. tostring (failure))
	os.exit (1)
end
-- The session is saved and closed: whatever happens as the program exits, the step is done.
print ("step done")
io.stdout:flush ()

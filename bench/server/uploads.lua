-- Each wrk thread sends its own slice of pre-signed upload paths, once each,
-- so every request is a new best score (a real write).
local threads = {}
local counter = 0

function setup(thread)
  thread:set("index", counter)
  counter = counter + 1
  table.insert(threads, thread)
end

function init(args)
  paths = {}
  local file = io.open(os.getenv("EGGFALL_UPLOADS"), "r")
  local n = 0
  local total = tonumber(os.getenv("EGGFALL_THREADS"))
  for line in file:lines() do
    if n % total == index then
      table.insert(paths, line)
    end
    n = n + 1
  end
  file:close()
  position = 0
end

function request()
  position = position + 1
  if position > #paths then
    position = 1
  end
  return wrk.format("GET", paths[position])
end

-- wrk: POST the tapes listed in the file $TAPES, each thread going round them from its own
-- start; counts the answers by status, and writes each 201's digest to $DIGESTS.N.
local tapes = {}
local threads = {}
local next_id = 0

function setup(thread)
  next_id = next_id + 1
  thread:set("id", next_id)
  table.insert(threads, thread)
end

function init(args)
  for path in io.lines(os.getenv("TAPES")) do
    local f = assert(io.open(path, "rb"))
    table.insert(tapes, f:read("*a"))
    f:close()
  end
  at = (id * 37) % #tapes
  counts = {}
  created = assert(io.open(os.getenv("DIGESTS") .. "." .. id, "w"))
end

function request()
  at = at % #tapes + 1
  return wrk.format("POST", "/api/tapes", {["Content-Type"] = "application/octet-stream"},
                    tapes[at])
end

function response(status, headers, body)
  counts[status] = (counts[status] or 0) + 1
  if status == 201 then
    created:write(string.match(body, '"digest":"(%x+)"') or "?", "\n")
    created:flush()
  end
end

function done(summary, latency, requests)
  local total = {}
  for _, thread in ipairs(threads) do
    local c = thread:get("counts")
    for status, n in pairs(c) do total[status] = (total[status] or 0) + n end
  end
  for status, n in pairs(total) do io.write(string.format("status %d %d\n", status, n)) end
end

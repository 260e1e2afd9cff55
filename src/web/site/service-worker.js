// The page kept for play without the network: every file of one build in a cache named by the
// build's content hash. A new build is a new worker (its hash differs); it takes over at once and
// drops the old build's cache, so the load after the one that found it runs the new build.
const BUILD = '@BUILD@';
const FILES = @FILES@;
const CACHE = `moldrake-${BUILD}`;

// The files are revalidated (no-cache), not fetched again (reload): what the page itself just
// fetched is in the browser's HTTP cache, and its ETag answered 304 costs no bytes. The page is
// asked for by the folder's address, the one a visit takes; it is kept as index.html.
const PAGE = 'index.html';
const fetchKept = (name) =>
  fetch(new Request(name === PAGE ? './' : name, { cache: 'no-cache' })).then((response) => {
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    return response;
  });

self.addEventListener('install', (event) => {
  event.waitUntil(
    Promise.all(FILES.map(fetchKept))
      .then((responses) =>
        caches
          .open(CACHE)
          .then((cache) => Promise.all(responses.map((response, i) => cache.put(FILES[i], response)))),
      )
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names
            .filter((name) => name.startsWith('moldrake-') && name !== CACHE)
            .map((name) => caches.delete(name)),
        ),
      )
      .then(() => self.clients.claim()),
  );
});

// The build's own files from the cache (the page by any query, as `?seed=` or `?test`); anything
// else from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || PAGE;
  if (!FILES.includes(name)) return;
  event.respondWith(
    caches
      .open(CACHE)
      .then((cache) => cache.match(name))
      .then((cached) => cached || fetch(request)),
  );
});

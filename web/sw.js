// Keeps one version of the game's files so that it starts and plays offline. The build writes
// the version and the file list in; a new version installs beside the old one, waits until the
// page lets it take over (the player is told an update is ready), then deletes the old cache.
'use strict';
const VERSION = '@VERSION@';
const FILES = ['@FILES@'];
const CACHE = 'zentrel-' + VERSION;
const PREFIX = 'zentrel-';

self.addEventListener('install', (event) => {
  // Fetched past the HTTP cache: a stale copy of one file would mix two versions.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((keys) => Promise.all(
    keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

const scope = new URL(self.registration.scope);
const kept = new Set(FILES.map((f) => new URL(f, scope).pathname));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  // Only this version's own files: anything else (a leaderboard server, another path of this
  // host) goes to the network as if there were no worker, and is never kept.
  if (url.origin !== scope.origin) return;
  let path = url.pathname;
  if (request.mode === 'navigate' && (path === scope.pathname || path === scope.pathname + 'index.html'))
    path = scope.pathname + 'index.html';
  else if (!kept.has(path)) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(path).then((hit) => hit || fetch(request))));
});

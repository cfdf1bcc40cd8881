// Script functions the game links in. SDL, built outside the toolchain, calls helpers of the
// toolchain's that nothing else pulls in: the one that resumes sound at the first click or touch
// (browsers start it suspended) and dynCall.
mergeInto(LibraryManager.library, {
  zentrel_link_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  zentrel_link_sdl_helpers: function () {},

  // The game's web requests (the leaderboard), through fetch; the answer goes back to
  // zentrel_http_done, status 0 when none came.
  zentrel_http_fetch: function (ticket, method, url, body) {
    const init = { method: UTF8ToString(method) };
    if (init.method === 'POST') {
      init.body = UTF8ToString(body);
      init.headers = { 'Content-Type': 'application/json' };
    }
    const done = (status, text) => {
      const size = lengthBytesUTF8(text) + 1;
      const p = _malloc(size);
      stringToUTF8(text, p, size);
      _zentrel_http_done(ticket, status, p);
      _free(p);
    };
    // Answered later in every case, as the desktop's are: never inside the game's own call.
    if (typeof fetch !== 'function') {
      setTimeout(() => done(0, ''), 0);
      return;
    }
    try {
      fetch(UTF8ToString(url), init)
        .then((r) => r.text().then((t) => done(r.status, t)))
        .catch(() => done(0, ''));
    } catch (e) {
      setTimeout(() => done(0, ''), 0);
    }
  },
});

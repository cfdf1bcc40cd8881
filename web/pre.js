// Runs inside the game's module before main: where its files live, in the browser and under node.

// (The toolchain has not yet set ENVIRONMENT_IS_NODE when this part runs.)
if (typeof process === 'object' && process.versions && process.versions.node) {
  // A script on stdin ("--script -") comes line by line from a driving program: read fd 0 as it
  // is, blocking, where the toolchain's own reader would take a pipe with nothing in it yet for
  // its end.
  Module.stdin = (function () {
    // The toolchain asks for one byte at a time until a read is full: an undefined ends a read
    // early with what it has, so a line is handed over as soon as it came.
    var fs = require('fs'), buf = Buffer.alloc(4093), have = 0, at = 0, ended = true;
    return function () {
      if (at >= have) {
        if (!ended) {
          ended = true;
          return undefined;
        }
        for (;;) {
          try {
            have = fs.readSync(0, buf, 0, buf.length, null);
            break;
          } catch (e) {
            if (e.code === 'EOF') return null;
            if (e.code !== 'EAGAIN') throw e;
          }
        }
        at = 0;
        if (have === 0) return null;
      }
      ended = false;
      return buf[at++];
    };
  })();
}
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  if (ENVIRONMENT_IS_NODE) {
    // The headless tests hand the game host paths under /host (scripts, data folders).
    FS.mkdir('/host');
    FS.mount(NODEFS, { root: '/' }, '/host');
    return;
  }
  // The browser's languages, best first, in the form the desktop's LANGUAGE takes ("pt_BR:de").
  try {
    var langs = (navigator.languages && navigator.languages.length ? navigator.languages
                                                                    : [navigator.language || ''])
                    .filter(function (l) { return !!l; })
                    .map(function (l) { return String(l).replace(/-/g, '_'); });
    if (langs.length) {
      ENV.LANGUAGE = langs.join(':');
      ENV.LANG = langs[0] + '.UTF-8';
    }
  } catch (e) {
    // No navigator: the game speaks English.
  }
  // Where the game keeps its store (the default data folder under emscripten's $HOME), backed
  // by IndexedDB: filled from it before main, copied back after every save.
  var dir = '/home/web_user/.local/share/zentrel';
  FS.mkdirTree(dir);
  var noStorage = function (why) {
    ENV.ZENTREL_NO_STORAGE = '1';
    Module.storageMissing = String(why || 'no storage');
    console.warn('zentrel: no storage for saves in this window: ' + Module.storageMissing);
  };
  var hasIdb = false;
  try {
    hasIdb = typeof indexedDB !== 'undefined' && indexedDB !== null;
  } catch (e) {
    // Some browsers throw on the mere lookup when storage is blocked.
  }
  if (!hasIdb) {
    noStorage('IndexedDB is not available');
    return;
  }
  try {
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    noStorage(e);
    return;
  }
  addRunDependency('zentrel-saves');
  FS.syncfs(true, function (err) {
    if (err) noStorage(err);
    else Module.storageReady = true;
    removeRunDependency('zentrel-saves');
  });
  // Every tab of this site shares the one store: the first holds a lock on it for its life, and
  // a tab that finds it taken plays on without copying anything back, or the two would mix
  // their saves into a board neither had. The game hears of it through its environment.
  var locks = null;
  try {
    locks = navigator.locks || null;
  } catch (e) {
    // As with IndexedDB, a lookup may throw where storage is blocked.
  }
  if (!locks || typeof locks.request !== 'function') {
    console.warn('zentrel: this browser has no Web Locks; another tab could save over this one');
    return;
  }
  addRunDependency('zentrel-lock');
  var settled = false;
  var settle = function () {
    if (settled) return;
    settled = true;
    removeRunDependency('zentrel-lock');
  };
  locks.request('zentrel-data', { ifAvailable: true }, function (lock) {
    if (!lock) {
      Module.dataInUse = true;
      ENV.ZENTREL_DATA_IN_USE = '1';
      console.warn('zentrel: the game is already open in another tab; this one keeps nothing');
    }
    settle();
    // Held until the page goes: a promise that never settles.
    return lock ? new Promise(function () {}) : undefined;
  }).catch(function (e) {
    console.warn('zentrel: no lock on the saves: ' + e);
    settle();
  });
});

// Copies the store's files to IndexedDB after a save; saves that come while one copy runs are
// folded into one more copy after it.
(function () {
  var running = false, again = false;
  Module.syncCount = 0;
  Module.zentrelFilesChanged = function () {
    if (!Module.storageReady || Module.dataInUse) return;
    if (running) {
      again = true;
      return;
    }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.warn('zentrel: a save could not reach IndexedDB: ' + err);
      else Module.syncCount++;
      if (again) {
        again = false;
        Module.zentrelFilesChanged();
      }
    });
  };
})();

// Runs inside the program's script before the program starts (emcc --pre-js):
// the settings the page took from its address become the program's
// environment, the program's folder becomes the current directory, and the
// program's own path is where the host layer looks for it.
// A return from the program's main (in its worker) ends it as exit() does,
// with its exit chain on that thread: emscripten would run the chain in the
// page's exit, where the driver cannot wait.
(function () {
  var main = null;
  Object.defineProperty(Module, '_main', {
    configurable: true,
    set: function (f) { main = f; },
    get: function () {
      return main && function (argc, argv) {
        var status = main(argc, argv);
        Module['_ombrix_web_main_returned'](status);
        return status;
      };
    },
  });
})();
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  var settings = Module['ombrixSettings'] || {};
  for (var name in settings) ENV[name] = settings[name];
  var dir = Module['ombrixDir'] || '/';
  try {
    FS.mkdir(dir);  // the preloaded files may come after this
  } catch (e) {
  }
  FS.chdir(dir);
  try {
    FS.symlink(dir + '/' + Module['ombrixProgram'], '/proc/self/exe');
  } catch (e) {
  }
}]);

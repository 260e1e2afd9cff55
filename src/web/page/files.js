// The files: the data files are fetched beside the page (one that is not there is left out, and
// the program's start-up names what is missing); the score file lives in the browser's storage
// (IndexedDB), or for this visit only where the browser refuses it.
import { DATA_FILES, DATA_FOLDER, SCORES_FOLDER } from './contract.js';

export function createFiles() {
  const dataFiles = Promise.all(
    DATA_FILES.map((name) =>
      fetch(name)
        .then((response) => (response.ok ? response.arrayBuffer() : null))
        .then(
          (bytes) => ({ name, bytes }),
          () => ({ name, bytes: null }),
        ),
    ),
  );

  const files = {
    storage: 'indexeddb', // or 'memory' when the browser's storage refused

    // Before the program's main: its files in place, its run waiting until they are.
    mount(module) {
      const FS = module.FS;
      module.addRunDependency('moldrake-files');
      dataFiles.then((fetched) => {
        FS.mkdir(DATA_FOLDER);
        for (const file of fetched) {
          if (file.bytes) FS.writeFile(`${DATA_FOLDER}/${file.name}`, new Uint8Array(file.bytes));
        }
        FS.mkdir(SCORES_FOLDER);
        try {
          FS.mount(FS.filesystems.IDBFS, {}, SCORES_FOLDER);
        } catch (e) {
          files.storage = 'memory';
        }
        FS.syncfs(true, (error) => {
          if (error) files.storage = 'memory';
          module.removeRunDependency('moldrake-files');
        });
      });
    },

    // The score file written back to the browser's storage; 0 when it was, or there is none.
    sync: (module) =>
      new Promise((resolve) => {
        if (files.storage !== 'indexeddb') return resolve(0);
        module.FS.syncfs(false, (error) => {
          if (error) console.error('moldrake: the browser kept no copy of scores.dat', error);
          resolve(error ? 1 : 0);
        });
      }),
  };
  return files;
}

// The score file in the browser's storage (IndexedDB). The program's every update of it is one
// step: read the record as it is at that moment, let the program compute the new bytes, and write
// them, awaited until the transaction is complete; across tabs the step holds a Web Lock, so two
// tabs finishing games in any order keep both scores, as two copies of the game sharing one file
// do. The record is kept where the page kept it before (emscripten's IDBFS layout: a database
// named after the score folder), so a table already stored stays the player's.
//
// Where the storage cannot keep the table (none, full, an error), the visit's own copy carries
// on, the program is answered from it, and `onProblem` is told why in plain words; the game goes on.
// Where the browser will not keep the storage for good, `onNotKept` is told.
import { SCORES_FOLDER } from './contract.js';

const DATABASE = SCORES_FOLDER;
const DATABASE_VERSION = 21;
const STORE = 'FILE_DATA';
const KEY = `${SCORES_FOLDER}/scores.dat`;
const LOCK = 'moldrake-scores';
const FILE_MODE = 0o100666;

// Why the storage failed, as the player is told it.
function problemText(error) {
  const name = error && error.name;
  if (name === 'QuotaExceededError') return "the browser's storage for this site is full";
  if (name === 'NoStorage') return "this browser keeps no storage for this page";
  const detail = error && (error.message || name);
  return `the browser's storage failed${detail ? ` (${detail})` : ''}`;
}

const noStorage = (message) => Object.assign(new Error(message), { name: 'NoStorage' });

// An IndexedDB request as a promise.
const settled = (request) =>
  new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });

// The database opened, its store made on a first visit. onGone(db): the browser closed it (the
// site's data cleared) or another tab's upgrade asks for it, so it is to be opened again.
function openDatabase(onGone) {
  return new Promise((resolve, reject) => {
    let request;
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) throw noStorage('no IndexedDB');
      request = indexedDB.open(DATABASE, DATABASE_VERSION);
    } catch (error) {
      reject(error);
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(STORE)) {
        db.createObjectStore(STORE).createIndex('timestamp', 'timestamp', { unique: false });
      }
    };
    request.onsuccess = () => {
      const db = request.result;
      db.onclose = () => onGone(db);
      db.onversionchange = () => {
        db.close();
        onGone(db);
      };
      resolve(db);
    };
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(noStorage('the storage is held by another tab'));
  });
}

// The score file's record in the database: read and written whole, on a connection kept open
// between steps and opened again when it was closed.
function scoreRecord() {
  let connection = null; // the open database, null when closed

  async function open() {
    if (connection) return connection;
    connection = await openDatabase((db) => {
      if (connection === db) connection = null;
    });
    return connection;
  }

  // A transaction on the store, the connection opened again once when it was closed under us.
  async function transaction(mode) {
    for (let attempt = 0; ; ++attempt) {
      const db = await open();
      try {
        return db.transaction(STORE, mode);
      } catch (error) {
        if (connection === db) connection = null;
        if (attempt > 0 || error.name !== 'InvalidStateError') throw error;
      }
    }
  }

  async function read() {
    const store = (await transaction('readonly')).objectStore(STORE);
    const value = await settled(store.get(KEY));
    if (!value || !value.contents) return new Uint8Array(0);
    return new Uint8Array(value.contents);
  }

  // Resolves once the transaction is complete, the bytes stored.
  async function write(bytes) {
    const tx = await transaction('readwrite');
    const done = new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onabort = () => reject(tx.error || new DOMException('the write was abandoned', 'AbortError'));
      tx.onerror = (event) => event.preventDefault(); // the abort that follows says why
    });
    try {
      tx.objectStore(STORE).put({ timestamp: new Date(), mode: FILE_MODE, contents: bytes }, KEY);
    } catch (error) {
      try {
        tx.abort();
      } catch (e) {
        // already finished
      }
      done.catch(() => {});
      throw error;
    }
    await done;
  }

  return { read, write };
}

// The Web Lock that makes a step one across tabs: take() resolves once it is held, release()
// lets it go. Where the browser has no locks, or refuses one, the step goes on unlocked.
function stepLock() {
  let release = null; // ends the lock held for the step in progress
  return {
    take() {
      if (!navigator.locks) return Promise.resolve();
      return new Promise((granted) => {
        navigator.locks
          .request(LOCK, () => new Promise((done) => {
            release = done;
            granted();
          }))
          .catch(() => granted()); // no lock to be had here: on unlocked
      });
    },
    release() {
      const done = release;
      release = null;
      if (done) done();
    },
  };
}

const same = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);

export function createScoreStore({ onProblem = () => {}, onStored = () => {}, onNotKept = () => {} } = {}) {
  const record = scoreRecord();
  const lock = stepLock();
  let read = new Uint8Array(0); // the bytes the step read, for the program to copy
  let visit = new Uint8Array(0); // the table as this visit knows it
  let behind = false; // the storage holds less than the visit: a write failed since the last good one
  let persistAsked = false;

  function problem(error) {
    console.error('moldrake: scores.dat:', error);
    onProblem(problemText(error));
  }

  // A table that changed (not the first one a new visitor's start-up writes): worth keeping, so
  // the browser is asked once to keep the site's storage.
  function askToPersist(before, after) {
    if (persistAsked || before.length === 0 || same(before, after)) return;
    persistAsked = true;
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then((kept) => kept || onNotKept(), () => {});
  }

  return {
    // The step's first half: the lock taken and the record read; how many bytes it holds. Where
    // the storage cannot be read, the visit's copy is read.
    async begin() {
      await lock.take();
      read = visit;
      if (!behind) {
        try {
          read = await record.read();
        } catch (error) {
          problem(error);
        }
      }
      return read.length;
    },

    copyRead(heap, pointer) {
      heap.set(read, pointer);
    },

    // The step's second half: the new bytes kept for the visit and written to the storage,
    // awaited until they are stored; the lock released.
    async finish(bytes) {
      const before = read;
      visit = bytes;
      try {
        await record.write(bytes);
        behind = false;
        askToPersist(before, bytes);
        onStored();
      } catch (error) {
        behind = true;
        problem(error);
      } finally {
        lock.release();
      }
    },

    // The step given up (the program's update failed): the lock released, nothing written.
    abandon: lock.release,

    // For the browser tests: the stored record, and a table put in place as a step puts it.
    readStored: record.read,
    async put(bytes) {
      visit = bytes;
      try {
        await record.write(bytes);
        behind = false;
      } catch (error) {
        behind = true;
      }
    },
    get persistAsked() {
      return persistAsked;
    },
  };
}

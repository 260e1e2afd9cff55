// The page for play without the network: the service worker (made at build time, named in the
// build's content hash) keeps this build's files after the first visit. It is registered once the
// page has loaded, so its fetching of the files does not delay the first frame.
export function keepForOffline() {
  if (!('serviceWorker' in navigator)) return;
  const register = () =>
    navigator.serviceWorker.register('service-worker.js').catch((error) => {
      console.warn('moldrake: the page is not kept for offline play', error);
    });
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register, { once: true });
}

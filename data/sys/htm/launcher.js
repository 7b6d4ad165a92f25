// The launcher reads what the user typed from the page source: each input
// "x" keeps a hidden element <p id="x_t"> up to date with its value
// (check boxes as "true"/"false"). Text goes in as text, never as markup.
function glxBind(id) {
    var input = document.getElementById(id);
    var value = document.getElementById(id + '_t');
    if (!input || !value) return;
    var sync = function () {
        value.textContent = input.type === 'checkbox' ? (input.checked ? 'true' : 'false') : input.value;
    };
    input.addEventListener('input', sync);
    input.addEventListener('change', sync);
    sync();
}

// Asks the launcher for an action: it cancels this navigation and acts.
function glxAsk(marker) {
    glxSay('asks ' + marker);
    document.location.href = 'setup' + marker;
    return false;
}

// The page says what it shows in the browser console, which the launcher
// writes to its log ("js: page: ..."): a page drawn and ready for input, a
// dialog opened or closed, the field that took the focus, an action asked
// for. Never a value the user typed. (The launcher's log shows console
// warnings, not plain console messages.)
function glxSay(what) {
    console.warn('page: ' + what);
}

(function () {
    var page = document.location.pathname.split('/').pop();
    // Two animation frames after the load: the page has been drawn.
    window.addEventListener('load', function () {
        requestAnimationFrame(function () {
            requestAnimationFrame(function () { glxSay(page + ' shown'); });
        });
    });
    document.addEventListener('focusin', function (e) {
        if (e.target && e.target.id) glxSay('#' + e.target.id + ' focused');
    });
    document.addEventListener('change', function (e) {
        if (e.target && e.target.type === 'checkbox') glxSay('#' + e.target.id + ' ' + e.target.checked);
    });
    if (window.jQuery) {
        jQuery(document).on('shown.bs.modal', function (e) { glxSay('#' + e.target.id + ' shown'); });
        jQuery(document).on('hidden.bs.modal', function (e) { glxSay('#' + e.target.id + ' hidden'); });
    }
})();

// Automatic sign-in with the remembered account: the page says "Вход…" and
// offers to cancel for a moment before it asks the launcher to sign in.
var glxAutoTimer = null;
function glxAutoSignIn(delayMs) {
    glxAutoSignInEnd();
    var box = document.createElement('div');
    box.id = 'glx_auto';
    box.className = 'glx-auto';
    var text = document.createElement('div');
    text.className = 'glx-auto-text';
    text.textContent = 'Вход…';
    var cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.id = 'btn_auto_cancel';
    cancel.className = 'btn btn-secondary';
    cancel.textContent = 'Отмена';
    cancel.onclick = glxAutoSignInEnd;
    box.appendChild(text);
    box.appendChild(cancel);
    document.body.appendChild(box);
    glxAutoTimer = window.setTimeout(function () {
        glxAutoTimer = null;
        cancel.disabled = true;
        glxAsk('[login]');
    }, delayMs);
}
function glxAutoSignInEnd() {
    if (glxAutoTimer !== null) window.clearTimeout(glxAutoTimer);
    glxAutoTimer = null;
    var box = document.getElementById('glx_auto');
    if (box) box.parentNode.removeChild(box);
}
// A refusal or any other dialog ends the "Вход…" state.
document.addEventListener('DOMContentLoaded', function () {
    if (window.jQuery) jQuery(document).on('show.bs.modal', glxAutoSignInEnd);
});
